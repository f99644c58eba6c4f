/*
 * OnStart sets a game-time deadline and spreads the root's velocity; OnUpdate then polls the keys
 * after that deadline until one scene load has been asked for.
 */
#include "game/player/PlayerRagdoll.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

#include <vector>

namespace dz {

void PlayerRagdoll::Reflect(TypeBuilder<PlayerRagdoll>& t) {
    DZ_FIELDS(t, restartDelay, restartScene);
}
DZ_REGISTER_COMPONENT(PlayerRagdoll)

void PlayerRagdoll::OnStart() {
    readyAt = Time::GameTime() + static_cast<double>(restartDelay);
    Ref<Rigidbody> root = GetComponent<Rigidbody>();
    if (!root)
        return;
    const glm::vec3 v = root->velocity();
    if (v == glm::vec3(0.0f))
        return;
    std::vector<Rigidbody*> parts;
    gameObject().GetComponentsInChildren<Rigidbody>(parts);
    // Only parts at exactly zero velocity are filled in, so a part that already moves keeps its
    // own. Gravity is switched on along with the speed, or a part that had it off would fly on
    // without falling.
    for (Rigidbody* part : parts)
        if (part != root.Get() && part->velocity() == glm::vec3(0.0f)) {
            part->SetVelocity(v);
            part->SetUseGravity(true);
        }
}

void PlayerRagdoll::OnUpdate() {
    static const InputId kR("R");
    static const InputId kEnter("Enter");
    if (restartAsked || Time::GameTime() < readyAt)
        return;
    if (!Input::GetKeyDown(kR) && !Input::GetKeyDown(kEnter))
        return;
    World& w = world();
    // The named scene wins, then the active scene's index, then its name when the index is
    // negative.
    if (!restartScene.empty()) {
        w.LoadScene(restartScene);
    } else if (w.ActiveSceneIndex() >= 0) {
        w.LoadScene(w.ActiveSceneIndex());
    } else if (!w.ActiveSceneName().empty()) {
        w.LoadScene(w.ActiveSceneName());
    } else {
        Log::Warning("PlayerRagdoll on '" + gameObject().Path() +
                     "': no scene was loaded from a file, nothing to restart");
        // Leaves restartAsked false, so a later key press tries again.
        return;
    }
    restartAsked = true;
}

} // namespace dz
