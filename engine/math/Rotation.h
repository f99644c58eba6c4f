#pragma once
// Rotations and vector geometry in the engine's frame: +x right, +y up, +z forward (left-handed),
// angles in degrees. Quaternions are GLM's; `a * b` applies b first, in a's frame.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace dz {

// Euler angles (x, y, z) in degrees: rotate z about the z axis, then x about x, then y about y,
// all about the fixed parent axes, so q = qy * qx * qz.
glm::quat EulerToQuat(glm::vec3 degrees);

// Reads Euler angles back, each in [0, 360). x comes from the pitch range [-90, 90] (so 100°
// of pitch reads as (80, 180, 180)). At a pitch of ±90° yaw and roll turn about the same axis:
// all of it is reported as y and z reads 0.
glm::vec3 QuatToEuler(glm::quat q);

// A turn of `degrees` about `axis` (normalised here; a zero axis gives no rotation).
glm::quat AngleAxis(float degrees, glm::vec3 axis);

// Turns +z onto `forward` and +y as near to `up` as possible. A zero forward gives no rotation;
// a forward parallel to up gives the shortest turn from +z onto forward.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

// The shortest turn from direction `from` onto direction `to`. Opposite directions turn 180°
// about the axis perpendicular to `from` that is nearest to world up (a half turn of yaw for
// horizontal directions). A zero vector gives no rotation.
glm::quat FromToRotation(glm::vec3 from, glm::vec3 to);

// Normalises `normal`, removes from `tangent` its part along normal and normalises it. A zero
// normal becomes +z; a tangent along the normal becomes some direction perpendicular to it.
void Orthonormalise(glm::vec3& normal, glm::vec3& tangent);

// `v` with its part along `planeNormal` removed (the normal need not be unit; a zero normal
// returns v unchanged).
glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 planeNormal);

// Some unit vector perpendicular to the unit vector `v`, leaning toward world up.
glm::vec3 AnyPerpendicular(glm::vec3 v);

// What a written quaternion reads as: normalised, and no rotation for a zero or non-finite one.
glm::quat NormalizeOrIdentity(glm::quat q);

// Unsigned angle between two directions, degrees in [0, 180]; 0 when either is zero.
float AngleBetween(glm::vec3 a, glm::vec3 b);

// Angle of the rotation q (degrees in [0, 180]) between two rotations.
float AngleBetween(glm::quat a, glm::quat b);

} // namespace dz
