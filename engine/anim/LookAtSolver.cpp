/*
 * Turns a bone's +z axis toward a target: the aim is held inside a cone around the body's forward,
 * then part of the turn to that aim is applied to the bone.
 */
#include "engine/anim/LookAtSolver.h"

#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

namespace dz {

float LookAtMaxAngle(float clampWeight) {
    return 180.0f - 90.0f * std::clamp(clampWeight, 0.0f, 1.0f);
}

glm::quat LookAtTurn(const glm::quat& boneRotation, const glm::vec3& bonePosition, const glm::vec3& target,
                     float fraction, const glm::vec3& bodyForward, float maxAngleDegrees) {
    glm::vec3 aim = target - bonePosition;
    const float len = glm::length(aim);
    // The tests are negated so that a NaN length or fraction also leaves the bone as it was.
    if (!(len > 1e-5f) || !(fraction > 0) || !std::isfinite(len)) {
        return boneRotation;
    }
    aim /= len;
    const glm::vec3 body = glm::normalize(bodyForward);
    const float angle = glm::degrees(std::acos(std::clamp(glm::dot(body, aim), -1.0f, 1.0f)));
    if (angle > maxAngleDegrees && angle > 0) {
        // Pull the aim back onto the cone around the body's forward.
        const glm::quat full = FromToRotation(body, aim);
        // With a limit of 135 and an aim 150 degrees off, the body's forward is turned by 135/150
        // = 0.9 of the way.
        aim = glm::slerp(glm::quat(1, 0, 0, 0), full, maxAngleDegrees / angle) * body;
    }
    const glm::vec3 forward = boneRotation * glm::vec3(0, 0, 1);
    const glm::quat turn = FromToRotation(glm::normalize(forward), aim);
    const glm::quat part = glm::slerp(glm::quat(1, 0, 0, 0), turn, std::clamp(fraction, 0.0f, 1.0f));
    return glm::normalize(part * boneRotation);
}

} // namespace dz
