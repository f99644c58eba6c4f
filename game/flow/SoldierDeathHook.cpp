/*
 * Turns a soldier's death into a ragdoll, a count and a call to the mission. Run is placed in
 * SoldierHealth's handler slot during static initialisation, and it reaches the indicator and the
 * mission through two std::function slots that other code can fill.
 */
#include "game/flow/SoldierDeathHook.h"

#include "engine/agents/SoldierHealth.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/ui/OffScreenIndicator.h"

#include <vector>

namespace dz {

namespace {
int killsCounted = 0;

// The package calls its kill handler; the game's is this one from the start.
const bool installed = [] {
    SoldierHealth::KillHandler() = &SoldierDeathHook::Run;
    return true;
}();
} // namespace

std::function<void(Transform&)>& SoldierDeathHook::RemoveFromIndicator() {
    // A function-local static is built on the first call, so the slot is ready even for code that
    // runs during static initialisation.
    static std::function<void(Transform&)> hook;
    return hook;
}

std::function<void()>& SoldierDeathHook::PlayerKilledAnEnemy() {
    static std::function<void()> hook;
    return hook;
}

int SoldierDeathHook::KillsCounted() {
    return killsCounted;
}

void SoldierDeathHook::ResetCount() {
    killsCounted = 0;
}

void SoldierDeathHook::Run(SoldierHealth& health) {
    (void)installed;
    if (RemoveFromIndicator())
        RemoveFromIndicator()(health.transform());
    else if (Ref<OffScreenIndicator> indicator = health.world().FindComponent<OffScreenIndicator>())
        indicator->RemoveIndicator(health.transform()); // a death, not a frame: the look-up is fine
    if (!health.enabled())
        return;
    health.MakeRagdoll(health.Velocity());
    health.SwitchOffLiving();
    std::vector<Animator*> animators;
    health.gameObject().GetComponentsInChildren<Animator>(animators, true);
    for (Animator* a : animators)
        a->SetEnabled(false);
    ++killsCounted;
    if (PlayerKilledAnEnemy())
        PlayerKilledAnEnemy()();
    // The enabled check above reads this flag, so the next call for this soldier returns before
    // the count.
    health.SetEnabled(false);
}

} // namespace dz
