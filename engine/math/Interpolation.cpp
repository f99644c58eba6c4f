/*
 * Blends and steps numbers, vectors and rotations toward a target without keeping state: a
 * SmoothDamp caller holds the velocity and passes it back at each step. Clamped blends limit the
 * fraction and hand over to their unclamped forms. Rotation blends normalise both inputs and flip
 * the second onto the first's hemisphere, and RotateTowards turns its degree limit into a Slerp
 * fraction. Angle steps go through DeltaAngle, so they cross the 0/360 seam the short way.
 */
#include "engine/math/Interpolation.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/math/Numeric.h"
#include "engine/math/Rotation.h"

namespace dz {
namespace {

struct DampStep {
    float decay; // e
    float omega; // w
};

// Raises smoothTime in place because the callers multiply it by maxSpeed next: with a floor above
// 0, the default infinite maxSpeed can't give inf * 0 = NaN.
DampStep DampCoefficients(float& smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x): smoothTime 0.5 and deltaTime 0.1 give omega 4, x 0.4 and decay 0.670.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    return {decay, omega};
}

// b flipped onto a's hemisphere, so blends take the shorter way round.
glm::quat SameHemisphere(glm::quat a, glm::quat b) {
    return glm::dot(a, b) < 0.0f ? -b : b;
}

} // namespace

float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
glm::quat Lerp(glm::quat a, glm::quat b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
glm::vec3 LerpUnclamped(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * t;
}

glm::quat LerpUnclamped(glm::quat a, glm::quat b, float t) {
    glm::quat qa = NormalizeOrIdentity(a);
    glm::quat qb = SameHemisphere(qa, NormalizeOrIdentity(b));
    glm::quat r(qa.w + (qb.w - qa.w) * t, qa.x + (qb.x - qa.x) * t, qa.y + (qb.y - qa.y) * t,
                qa.z + (qb.z - qa.z) * t);
    // A straight line between unit quaternions cuts inside the sphere (length 0.71 midway between
    // rotations 180 degrees apart), so the length has to be restored.
    return NormalizeOrIdentity(r);
}

glm::quat Slerp(glm::quat a, glm::quat b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t) {
    glm::quat qa = NormalizeOrIdentity(a);
    glm::quat qb = SameHemisphere(qa, NormalizeOrIdentity(b));
    float cosTheta = std::min(glm::dot(qa, qb), 1.0f);
    if (cosTheta > 0.9995f) {
        // Nearly equal: the arc is a line to float precision.
        return LerpUnclamped(qa, qb, t);
    }
    // The dot is now between 0 and 0.9995, so theta is about 1.8 to 90 degrees and sinTheta stays
    // well above 0 for the divisions.
    float theta = std::acos(cosTheta);
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return NormalizeOrIdentity(glm::quat(wa * qa.w + wb * qb.w, wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y,
                                         wa * qa.z + wb * qb.z));
}

glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
    float angle = AngleBetween(from, to);
    if (angle <= maxDegrees || angle == 0.0f) {
        return NormalizeOrIdentity(to);
    }
    // Rotations 90 degrees apart with a limit of 30 give a fraction of 1/3; a negative limit
    // counts as 0.
    return SlerpUnclamped(from, to, std::max(0.0f, maxDegrees) / angle);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta) {
    glm::vec3 delta = target - current;
    float dist = glm::length(delta);
    // The zero test keeps a negative maxDelta from dividing by a zero distance.
    if (dist <= maxDelta || dist == 0.0f) {
        return target;
    }
    return current + delta / dist * maxDelta;
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 10 to 350 Repeat gives 340, which becomes -20; from 350 to 10 it gives 20.
    if (d > 180.0f) {
        d -= 360.0f;
    }
    // Repeat can return 360 itself when a tiny negative difference rounds up.
    if (d == -180.0f) {
        d = 180.0f;
    }
    return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) {
        return target;
    }
    // Aims at current + d, not target, to go the short way: 350 toward 10 by 5 heads for 370 and
    // gives 355.
    return MoveTowards(current, current + d, maxDelta);
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    DampStep k = DampCoefficients(smoothTime, deltaTime);
    float originalTarget = target;
    float change = current - target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // The working target is now within maxChange of current; originalTarget keeps the real one for
    // the passing test below.
    target = current - change;

    float tmp = (velocity + k.omega * change) * deltaTime;
    velocity = (velocity - k.omega * tmp) * k.decay;
    float result = target + (change + tmp) * k.decay;

    // Equal answers mean the step reached or passed the target: above it when coming from below,
    // not above it when coming from above.
    if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
        result = originalTarget;
        velocity = 0.0f;
    }
    return result;
}

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed) {
    DampStep k = DampCoefficients(smoothTime, deltaTime);
    glm::vec3 originalTarget = target;
    glm::vec3 change = current - target;
    float maxChange = maxSpeed * smoothTime;
    float len = glm::length(change);
    // Limits the length of the offset, not each component, so its direction stays.
    if (len > maxChange) {
        change = change / len * maxChange;
    }
    target = current - change;

    glm::vec3 tmp = (velocity + k.omega * change) * deltaTime;
    velocity = (velocity - k.omega * tmp) * k.decay;
    glm::vec3 result = target + (change + tmp) * k.decay;

    // Passed the target when the remaining offset points the other way from the start's.
    if (glm::dot(originalTarget - current, result - originalTarget) > 0.0f) {
        result = originalTarget;
        velocity = glm::vec3(0.0f);
    }
    return result;
}

} // namespace dz
