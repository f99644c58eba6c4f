/*
 * Builds, converts and compares rotations held as quaternions, with angles in degrees at the
 * interface and +Z as forward. The builders return the identity for zero or non-finite directions,
 * so NaN doesn't spread from them into later products. EulerToQuat and QuatToEuler depend on the
 * same axis order and must change together.
 */
#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace dz {
namespace {

constexpr double kRadToDeg = 57.295779513082320876798154814105;
constexpr float kDegToRad = 0.017453292519943295769236907684886f;

// A direction below this length counts as zero.
constexpr float kTinyLength = 1e-12f;

double WrapDegrees360(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0.0) {
        a += 360.0;
    }
    return a + 0.0; // turns -0 into +0
}

float ToFloat360(double a) {
    float f = static_cast<float>(WrapDegrees360(a));
    // A double just under 360 can round up to 360 as a float; 0 keeps the result below 360.
    return f >= 360.0f ? 0.0f : f;
}

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

glm::quat NormalizeOrIdentity(glm::quat q) {
    float len2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Also catches finite components whose squares overflow, such as 1e20.
    if (!std::isfinite(len2) || len2 < 1e-30f) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    float inv = 1.0f / std::sqrt(len2);
    return glm::quat(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
    float len = glm::length(axis);
    if (!(len > kTinyLength) || !std::isfinite(degrees) || !IsFinite(axis)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

glm::quat EulerToQuat(glm::vec3 degrees) {
    glm::quat qx = AngleAxis(degrees.x, glm::vec3(1.0f, 0.0f, 0.0f));
    glm::quat qy = AngleAxis(degrees.y, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::quat qz = AngleAxis(degrees.z, glm::vec3(0.0f, 0.0f, 1.0f));
    // The rightmost acts first: roll about z, then pitch about x, then yaw about y.
    return qy * qx * qz;
}

glm::vec3 QuatToEuler(glm::quat qIn) {
    glm::quat q = NormalizeOrIdentity(qIn);
    // Work in double: near the poles the angles come from small differences of products.
    double w = q.w, x = q.x, y = q.y, z = q.z;
    // Rotation matrix of q = Ry * Rx * Rz; mRC is row R, column C.
    double m00 = 1.0 - 2.0 * (y * y + z * z);
    double m02 = 2.0 * (x * z + w * y);
    double m10 = 2.0 * (x * y + w * z);
    double m11 = 1.0 - 2.0 * (x * x + z * z);
    double m12 = 2.0 * (y * z - w * x);
    double m20 = 2.0 * (x * z - w * y);
    double m22 = 1.0 - 2.0 * (x * x + y * y);

    // m10 and m11 are cos(pitch) times the sine and cosine of roll, so their length is cos(pitch).
    // It is never negative, which keeps pitch within 90 degrees of level; -30 comes out as 330.
    double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
    double pitch = std::atan2(-m12, cosPitch);
    double yaw, roll;
    // Below this the roll and yaw are lost in the rounding of a float quaternion (about
    // sqrt(float epsilon)); both turn about the same axis there, so report all of it as yaw.
    if (cosPitch < 5e-4) {
        // At pitch 90 only yaw - roll is left: (90, 50, 20) comes back as (90, 30, 0).
        yaw = std::atan2(-m20, m00);
        roll = 0.0;
    } else {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    }
    return glm::vec3(ToFloat360(pitch * kRadToDeg), ToFloat360(yaw * kRadToDeg),
                     ToFloat360(roll * kRadToDeg));
}

// v must have unit length, or subtracting v * v.y doesn't leave a perpendicular.
glm::vec3 AnyPerpendicular(glm::vec3 v) {
    // Project world up onto the plane of v; when v is (nearly) vertical use world right.
    glm::vec3 p = glm::vec3(0.0f, 1.0f, 0.0f) - v * v.y;
    if (glm::dot(p, p) < 1e-6f) {
        p = glm::vec3(1.0f, 0.0f, 0.0f) - v * v.x;
    }
    return glm::normalize(p);
}

glm::quat FromToRotation(glm::vec3 from, glm::vec3 to) {
    float lf = glm::length(from);
    float lt = glm::length(to);
    if (!(lf > kTinyLength) || !(lt > kTinyLength) || !IsFinite(from) || !IsFinite(to)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    glm::vec3 a = from / lf;
    glm::vec3 b = to / lt;
    float d = glm::dot(a, b);
    if (d < -0.999999f) {
        glm::vec3 axis = AnyPerpendicular(a);
        // A half turn, with w = cos(90 degrees) = 0. The formula below would find no axis here, as
        // 1 + d and the cross product both go to 0.
        return glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    glm::vec3 c = glm::cross(a, b);
    // Normalising (1 + d, cross) halves the angle without trigonometry: for a right angle d is 0
    // and w becomes 0.707, the cosine of 45 degrees.
    return NormalizeOrIdentity(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    float lf = glm::length(forward);
    if (!(lf > kTinyLength) || !IsFinite(forward)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    glm::vec3 f = forward / lf;
    glm::vec3 r = IsFinite(up) ? glm::cross(up, f) : glm::vec3(0.0f);
    float lr = glm::length(r);
    // Here up is zero, non-finite or along forward and can't fix the roll, so the shortest turn
    // from +Z is used.
    if (!(lr > 1e-6f)) {
        return FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), f);
    }
    r /= lr;
    glm::vec3 u = glm::cross(f, r);
    return NormalizeOrIdentity(glm::quat_cast(glm::mat3(r, u, f)));
}

void Orthonormalise(glm::vec3& normal, glm::vec3& tangent) {
    float ln = glm::length(normal);
    normal = (ln > kTinyLength && IsFinite(normal)) ? normal / ln : glm::vec3(0.0f, 0.0f, 1.0f);
    // Needs the unit normal from the line above. The normal keeps its direction and the tangent
    // gives way: (0, 2, 0) and (1, 1, 0) become (0, 1, 0) and (1, 0, 0).
    glm::vec3 t = IsFinite(tangent) ? tangent - normal * glm::dot(normal, tangent) : glm::vec3(0.0f);
    float lt = glm::length(t);
    tangent = lt > 1e-6f ? t / lt : AnyPerpendicular(normal);
}

glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 planeNormal) {
    float n2 = glm::dot(planeNormal, planeNormal);
    if (!(n2 > kTinyLength * kTinyLength)) {
        return v;
    }
    // Dividing by n2 lets the normal have any length: (3, 4, 0) with normal (0, 2, 0) gives (3, 0,
    // 0).
    return v - planeNormal * (glm::dot(v, planeNormal) / n2);
}

float AngleBetween(glm::vec3 a, glm::vec3 b) {
    float denom = glm::length(a) * glm::length(b);
    if (!(denom > kTinyLength)) {
        return 0.0f;
    }
    // Rounding can push the cosine just past 1, where acos gives NaN.
    float c = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
    return static_cast<float>(std::acos(static_cast<double>(c)) * kRadToDeg);
}

float AngleBetween(glm::quat a, glm::quat b) {
    glm::quat qa = NormalizeOrIdentity(a);
    glm::quat qb = NormalizeOrIdentity(b);
    // q and -q are the same rotation, hence the absolute value; the dot is the cosine of half the
    // angle, hence the doubling below.
    float d = std::min(std::fabs(glm::dot(qa, qb)), 1.0f);
    return static_cast<float>(2.0 * std::acos(static_cast<double>(d)) * kRadToDeg);
}

} // namespace dz
