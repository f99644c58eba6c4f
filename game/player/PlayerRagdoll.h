#pragma once
// The behaviour of the player's death replacement (a ragdoll cloned by HealthControllerPlayer::Die).
// The death copy gives the player's velocity only to the ragdoll parts whose names match the
// player rig; at first activation this hands the root body's velocity to the other parts too, so
// legs and arms fly with the body instead of being dragged by their joints. Until the mission's
// fade takes over, "R" or Enter reloads the running scene after a short pause, so a dead player
// can try again.

#include "engine/core/Component.h"

#include <string>

namespace dz {

class PlayerRagdoll : public Component {
public:
    float restartDelay = 1.0f; // s of game time before a key restarts (the key held at death does not)
    // Scene to load on the key, by name or file; empty = the scene the world last loaded from a
    // file (scenes loaded another way, as the scenario runner does, need the name here).
    std::string restartScene;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<PlayerRagdoll>& t);

private:
    double readyAt = 0.0;
    bool restartAsked = false;
};

} // namespace dz
