/*
 * Swaps control between the on-foot player and the helicopter in one coroutine, Action. The Action
 * message enters with code 1; the E key, or the helicopter's destruction, starts it with code 2 to
 * leave. Both directions share waitTime, so a call made during a swap ends at once. OnStart must
 * have found the player object first, as both branches move it and switch it on or off.
 */
#include "game/vehicles/UseHelicopterScript.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/Messages.h"
#include "game/flow/LevelManager.h"
#include "game/vehicles/HelicopterControllerNew.h"

namespace dz {

namespace {
const InputId kUse("E");

// Keeps only the heading, so the player stands upright however the helicopter is tilted: a forward
// vector of (1, 0, 0) gives atan2(1, 0), a turn of 90 degrees about y.
glm::quat YawOf(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
}
} // namespace

void UseHelicopterScript::OnStart() {
    controller = world().FindByName(TargetName, true);
}

void UseHelicopterScript::OnUpdate() {
    // A held key starts Action again on later frames; waitTime turns those calls away, and gives
    // the press that entered 0.4 seconds to be released.
    if (inCar && Input::GetKey(kUse)) {
        StartRoutine(Action(2));
    }
}

Routine UseHelicopterScript::Action(int useVehicle) {
    if (waitTime) {
        co_return;
    }
    waitTime = true;
    GameObject* body = vehicleScript.Get();
    // Held as a Ref because it is used again after the wait, when the helicopter may already be
    // destroyed; the raw pointers are used only before it.
    Ref<HelicopterControllerNew> heli = body ? body->GetComponent<HelicopterControllerNew>() : nullptr;
    GameObject* player = controller.Get();
    if (useVehicle == 1) {
        if (player) {
            player->SetActive(false);
        }
        if (vehicle) {
            vehicle->SetActive(true);
        }
        if (fpCamera) {
            fpCamera->SetActive(true);
        }
        inCar = true;
        // Physics must move the body before it can fly; the leave branch does not make it
        // kinematic again.
        if (Rigidbody* rb = body ? body->GetComponent<Rigidbody>().Get() : nullptr) {
            rb->SetKinematic(false);
            rb->isKinematic = false;
        }
        if (LevelManager* level = LevelManager::m_instance.Get()) {
            level->PlayerInHeli();
        }
        if (player && body) {
            player->transform.SetRotation(YawOf(body->transform.rotation()));
            player->transform.SetPosition(transform().position() + glm::vec3(2, 0, 0));
            player->SetParent(vehicle.Get());
        }
        co_await WaitSeconds{0.4};
        if (HelicopterControllerNew* h = heli.Get()) {
            h->controlsEnabled = true;
            h->playerInside = true;
        }
        waitTime = false;
    } else if (useVehicle == 2) {
        if (fpCamera) {
            fpCamera->SetActive(false);
        }
        inCar = false;
        // Unlike on entry, the controls change hands before the wait, so a pilot on the way out no
        // longer steers.
        if (HelicopterControllerNew* h = heli.Get()) {
            h->controlsEnabled = false;
            h->playerInside = false;
        }
        // Unparented and placed before being activated, so the player appears at the exit point;
        // without one, it stays where the helicopter carried it.
        if (player) {
            player->SetParent(nullptr);
            if (body) {
                player->transform.SetRotation(YawOf(body->transform.rotation()));
            }
            if (getOutPosition) {
                player->transform.SetPosition(getOutPosition->transform.position());
            }
            player->SetActive(true);
        }
        co_await WaitSeconds{0.3};
        waitTime = false;
    } else {
        // An unknown code must still release the latch, or nobody could enter or leave again.
        waitTime = false;
    }
}

void UseHelicopterScript::Reflect(TypeBuilder<UseHelicopterScript>& t) {
    t.Field("controller", &UseHelicopterScript::controller);
    t.Field("inCar", &UseHelicopterScript::inCar);
    t.Field("vehicleScript", &UseHelicopterScript::vehicleScript);
    t.Field("vehicle", &UseHelicopterScript::vehicle);
    t.Field("fpCamera", &UseHelicopterScript::fpCamera);
    t.Field("waitTime", &UseHelicopterScript::waitTime);
    t.Field("getOutPosition", &UseHelicopterScript::getOutPosition);
    t.Field("startEngine", &UseHelicopterScript::startEngine);
    t.Field("handbrake", &UseHelicopterScript::handbrake);
    t.Field("TargetName", &UseHelicopterScript::TargetName);
    t.Message(msg::Action, &UseHelicopterScript::Action);
}

DZ_REGISTER_COMPONENT(UseHelicopterScript)

} // namespace dz
