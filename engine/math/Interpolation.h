#pragma once
// Blends, steps toward a target, angle arithmetic and smooth damping. Angles in degrees.

#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace dz {

// Linear blends; the fraction is clamped to [0, 1] first.
float Lerp(float a, float b, float t);
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t);
// Normalised linear blend of rotations along the shortest path (inputs are normalised first).
glm::quat Lerp(glm::quat a, glm::quat b, float t);

// The same with the fraction taken as given (extrapolates outside [0, 1]).
float LerpUnclamped(float a, float b, float t);
glm::vec3 LerpUnclamped(glm::vec3 a, glm::vec3 b, float t);
glm::quat LerpUnclamped(glm::quat a, glm::quat b, float t);

// Spherical blend of rotations along the shortest path; the fraction is clamped to [0, 1] and
// the inputs are normalised (a zero quaternion counts as no rotation).
glm::quat Slerp(glm::quat a, glm::quat b, float t);
glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t);

// Turns `from` toward `to` by at most maxDegrees (never past it; normalised inputs, short way).
glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees);

// Steps from current toward target by at most maxDelta and never past it.
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta);

// Shortest signed angle from current to target, in (-180, 180].
float DeltaAngle(float current, float target);

// MoveTowards along the shortest signed angle; returns target itself once within reach.
float MoveTowardsAngle(float current, float target, float maxDelta);

// Blends along the shortest signed angle; t clamped to [0, 1]. The result is not wrapped.
float LerpAngle(float a, float b, float t);

// Critically damped step toward target over smoothing time T (seconds; at least 0.0001) with
// velocity carried between calls: w = 2/T, x = w*dt, e = 1/(1 + x + 0.48x² + 0.235x³),
// c = current − target (limited to maxSpeed*T), tmp = (v + w*c)*dt, v ← (v − w*tmp)*e,
// result = target + (c + tmp)*e; it never passes the target (there it stops, v = 0).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed = std::numeric_limits<float>::infinity());

} // namespace dz
