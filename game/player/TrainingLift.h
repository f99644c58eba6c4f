#pragma once
// A pad of the training level that lifts the player to the top of the tower: a trigger volume
// that moves whatever tagged "Player" enters it to `destination`.

#include "engine/core/Component.h"

namespace dz {

class TrainingLift : public Component {
public:
    glm::vec3 destination{0.0f};

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<TrainingLift>& t);
};

} // namespace dz
