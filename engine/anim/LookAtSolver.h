#pragma once
// The look-at pass: turns spine bones and the head so that their +z axis points toward a target.
// The body (spine) takes bodyWeight of the turn shared over its bones, the head takes headWeight
// of what is left; `weight` scales all. clampWeight limits how far from the character's forward
// the look may go: 0 allows 180 degrees, 1 allows 90 (linear between). There are no eye bones.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dz {

struct LookAtWeights {
    float weight = 0;
    float bodyWeight = 0;
    float headWeight = 1;
    float eyesWeight = 0; // kept for callers; our rigs have no eye bones
    float clampWeight = 0.5f;
};

// New world rotation of one bone: its forward turned toward `target` by `fraction` of the angle,
// the aim first limited to maxAngleDegrees from `bodyForward`.
glm::quat LookAtTurn(const glm::quat& boneRotation, const glm::vec3& bonePosition, const glm::vec3& target,
                     float fraction, const glm::vec3& bodyForward, float maxAngleDegrees);

float LookAtMaxAngle(float clampWeight);

} // namespace dz
