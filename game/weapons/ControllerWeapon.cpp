/*
 * Picks one of three poses for the weapon holder each frame from the player's state: sprint, prone
 * crawl or rest, with sprint tested first. Each branch eases the holder's local transform and
 * tells the weapon whether it counts as running; sprint and rest also fade the clips. callOnce is
 * the memory between frames: sprinting or crawling clears it, and the next rest frame sends
 * StopRunning once and sets it.
 */
#include "game/weapons/ControllerWeapon.h"

#include "engine/anim/Animation.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Rotation.h"
#include "game/player/PlayerController.h"
#include "game/weapons/ScriptWeapon.h"

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dz {

namespace {
const InputId kVertical("Vertical");
const InputId kHorizontal("Horizontal");
// The holder's pose while crawling: the weapon turned aside and pulled in.
const glm::vec3 kCrawlEuler{7.0f, -85.0f, -40.0f};
const glm::vec3 kCrawlPosition{0.5f, -0.12f, -0.15f};
constexpr float kFade = 0.3f; // s of the cross-fades between sway and idle
} // namespace

// Every clip is made to loop, so sway and idle keep playing for as long as their pose is held.
void ControllerWeapon::OnStart() {
    if (anim)
        if (Ref<Animation> clips = anim->GetComponent<Animation>())
            for (int i = 0; i < clips->Player().StateCount(); ++i)
                clips->Player().StateAt(i).wrapMode = WrapMode::Loop;
}

// Covers a fraction of the remaining way each call, so the motion slows as it nears the pose. At
// 0.02 s and a speed of 5 that is 0.1 per frame; a 0.5 s hitch would give 2.5, which the clamp
// cuts to 1, landing on the pose instead of overshooting.
void ControllerWeapon::Ease(const glm::vec3& euler, float turn, const glm::vec3& position, float move) {
    Transform& t = transform();
    const glm::quat to = euler == glm::vec3(0.0f) ? glm::quat(1, 0, 0, 0) : EulerToQuat(euler);
    t.SetLocalRotation(glm::slerp(t.localRotation(), to, glm::clamp(turn, 0.0f, 1.0f)));
    t.SetLocalPosition(glm::mix(t.localPosition(), position, glm::clamp(move, 0.0f, 1.0f)));
}

void ControllerWeapon::FadeTo(const std::string& clip) {
    if (anim)
        if (Ref<Animation> clips = anim->GetComponent<Animation>())
            clips->CrossFade(clip, kFade);
}

void ControllerWeapon::OnUpdate() {
    const PlayerController* player = playerController.Get();
    if (!player)
        return;
    const float dt = Time::DeltaTime();
    ScriptWeapon* weapon = weaponScript.Get();
    runStatus = player->running;
    if (player->running) {
        Ease(rotateTo, dt * movementSpeed, moveTo, dt * movementSpeed);
        if (anim)
            if (Ref<Animation> clips = anim->GetComponent<Animation>()) {
                if (ClipState* s = clips->State(sway))
                    s->speed = animSpeed;
                clips->CrossFade(sway, kFade);
            }
        if (weapon)
            weapon->Running();
        callOnce = false;
        return;
    }
    // Returning to rest goes at twice the sprint's rate.
    const float rest = dt * movementSpeed * 2.0f;
    if (player->state == PlayerController::kProne && withWeapon && player->velMagnitude > 0.1f &&
        player->grounded) {
        // Movement without input, such as sliding on after the keys are released, counts as rest.
        if (Input::GetAxis(kVertical) != 0.0f || Input::GetAxis(kHorizontal) != 0.0f) {
            // The crawl has its own fixed rates, independent of movementSpeed, and starts no clip:
            // the one playing goes on.
            Ease(kCrawlEuler, dt * 3.0f, kCrawlPosition, 2.0f * dt);
            if (weapon)
                weapon->Running();
            callOnce = false;
        } else {
            Ease(glm::vec3(0.0f), rest, glm::vec3(0.0f), rest);
            FadeTo(idle);
            if (weapon)
                weapon->StopRunning();
            callOnce = true;
        }
        return;
    }
    Ease(glm::vec3(0.0f), rest, glm::vec3(0.0f), rest);
    FadeTo(idle);
    if (!callOnce) {
        if (weapon)
            weapon->StopRunning();
        callOnce = true;
    }
}

void ControllerWeapon::Reflect(TypeBuilder<ControllerWeapon>& t) {
    DZ_FIELDS(t, moveTo, rotateTo, movementSpeed, sway, idle, anim, animSpeed, playerController, weaponScript,
              runStatus, callOnce, withWeapon);
}

DZ_REGISTER_COMPONENT(ControllerWeapon)

} // namespace dz
