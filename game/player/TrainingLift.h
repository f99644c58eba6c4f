#pragma once
// A pad of the training level that lifts the player to the top of a tower: a trigger volume
// that moves whatever tagged "Player" enters it to `destination`.

#include "engine/core/Component.h"

namespace dz {

class TrainingLift : public Component {
public:
    glm::vec3 destination{0.0f};
    // Metres; when above 0 the main camera's far clip plane is set to it on the way up, so the
    // ground shows from a high top (the level's 150 would cut it off there; the parachute sets
    // it back when it is let go). 0 leaves the camera alone.
    float farClipPlane = 0.0f;

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<TrainingLift>& t);
};

} // namespace dz
