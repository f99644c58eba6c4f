/*
 * Pure ballistics arithmetic for a soldier's weapons, with no state kept between calls. The cone
 * radius from SpreadDegrees is what ShotDirection expects as spreadDegrees, while LobVelocity
 * stands apart and solves a drag-free throw. Degenerate input, such as coincident points, falls
 * back to a fixed direction.
 */
#include "engine/agents/SoldierAim.h"

#include "engine/math/Random.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

float SpreadDegrees(const AimSettings& s, float distance, float targetSpeed, TargetPosture posture,
                    float accuracyScale) {
    // Grows linearly past movingReference up to 1.5 times that speed: with the defaults 5 m/s
    // gives 1.8 and 7.5 m/s or more gives 2.2. The 0.01 floor prevents division by zero.
    const float moving = 1.0f + (s.movingSpreadScale - 1.0f) *
                                    std::clamp(targetSpeed / std::max(s.movingReference, 0.01f), 0.0f, 1.5f);
    const float stance = posture == TargetPosture::Prone       ? s.proneSpreadScale
                         : posture == TargetPosture::Crouching ? s.crouchSpreadScale
                                                               : 1.0f;
    // With defaults, a standing, still target at 20 m gives 0.8 + 0.05 * 20 = 1.8 degrees.
    return std::max(0.0f, accuracyScale * (s.baseSpread + s.spreadPerMeter * std::max(distance, 0.0f)) *
                              moving * stance);
}

glm::vec3 ShotDirection(const AimSettings& s, Random& random, const glm::vec3& muzzle,
                        const glm::vec3& aimPoint, int shotIndex, float spreadDegrees) {
    glm::vec3 forward = aimPoint - muzzle;
    const float distance = glm::length(forward);
    forward = distance > 1e-4f ? forward / distance : glm::vec3(0, 0, 1);
    glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), forward);
    // A vertical shot is parallel to world up, so the cross product vanishes and X stands in.
    side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(1, 0, 0);
    const glm::vec3 up = glm::cross(forward, side);

    const float sign = random.Value() < 0.5f ? -1.0f : 1.0f; // always drawn: a fixed count per shot
    const float jitter = random.Range(0.8f, 1.25f);
    const glm::vec2 disc = random.InsideUnitCircle();
    if (shotIndex < s.nearMissShots) {
        // Beside the target and a little high: the crack is heard, the hit is not taken.
        const glm::vec3 miss = aimPoint + side * (sign * s.nearMissOffset * jitter) + up * (0.25f * disc.y);
        return glm::normalize(miss - muzzle);
    }
    // Since forward has unit length, the tangent is the sideways offset per metre: 1.8 degrees is
    // about 0.031, or 0.63 m at 20 m.
    const float r = std::tan(glm::radians(spreadDegrees));
    return glm::normalize(forward + side * (disc.x * r) + up * (disc.y * r));
}

glm::vec3 LobVelocity(const glm::vec3& from, const glm::vec3& to, float g, float angleDegrees) {
    glm::vec3 flat = to - from;
    const float h = flat.y;
    flat.y = 0;
    const float d = glm::length(flat);
    if (d < 1e-3f)
        return glm::vec3(0, std::sqrt(2.0f * g * std::max(h, 0.5f)), 0);
    const glm::vec3 dir = flat / d;
    float angle = glm::radians(std::clamp(angleDegrees, 5.0f, 80.0f));
    // v² = g d² / (2 cos²θ (d tanθ − h)): raise the angle until the bracket is positive.
    while (d * std::tan(angle) - h <= 0.05f && angle < glm::radians(85.0f))
        angle += glm::radians(5.0f);
    // At 45 degrees over 10 m of level ground with g = 9.81, v2 is 98.1 and the speed about 9.9
    // m/s. If the bracket is still negative after the loop, v2 is clamped and the velocity is
    // zero.
    const float c = std::cos(angle);
    const float v2 = g * d * d / (2.0f * c * c * (d * std::tan(angle) - h));
    const float v = std::sqrt(std::max(v2, 0.0f));
    return dir * (v * c) + glm::vec3(0, v * std::sin(angle), 0);
}

} // namespace dz
