#pragma once
// The game's kill handler for the mission's soldier agents, installed into the agents package
// (SoldierHealth::KillHandler()) when the game is linked. For every hit that finds a soldier's
// health at or below zero:
//   1. the soldier is removed from the off-screen indicator's targets (always);
//   2. a health that is already switched off stops here, so a death counts once however many
//      hits land in the killing frame;
//   3. the body becomes a ragdoll with the soldier's velocity;
//   4. its aim (the brain), its clips and animator and its gun switch off;
//   5. the kill is counted for the mission;
//   6. the health switches off.
// The mission is reached through the hook below, which it sets when it exists; until then that
// call is skipped. The indicator is the scene's OffScreenIndicator unless RemoveFromIndicator is set.

#include <functional>

namespace dz {

class SoldierHealth;
class Transform;

class SoldierDeathHook {
public:
    static void Run(SoldierHealth& health);

    // Removes one target (by its transform) from the off-screen indicator; empty: the scene's.
    static std::function<void(Transform&)>& RemoveFromIndicator();
    // The mission's kill count (LevelManager.PlayerKilledAnEnemy).
    static std::function<void()>& PlayerKilledAnEnemy();

    // Soldiers counted dead since start (what the mission would have been told).
    static int KillsCounted();
    static void ResetCount();
};

} // namespace dz
