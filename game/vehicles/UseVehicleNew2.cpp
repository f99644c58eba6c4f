/*
 * Switches between walking and driving through the Action coroutine, with waitTime refusing a
 * second switch while one is running. Entering frees the car's body, starts the engine and hides
 * the player; leaving freezes the body, stops the engine and brings the player back. The engine is
 * also stopped at the start of the scene, so that a car nobody has entered stays silent. The
 * trigger handler works apart from all this and does not look at inCar.
 */
#include "game/vehicles/UseVehicleNew2.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/OffScreenIndicator.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/Messages.h"
#include "game/flow/HUDManager.h"
#include "game/flow/LevelManager.h"

namespace dz {

namespace {
const InputId kUse("E");
constexpr int kCarIndicatorKind = 1;
} // namespace

void UseVehicleNew2::KillEngine() {
    if (RaycastCar* car = CarScript.Get()) {
        car->KillEngine();
    }
}

void UseVehicleNew2::OnStart() {
    HUD = world().FindComponent<HUDManager>();
    indicator = world().FindComponent<OffScreenIndicator>();
    KillEngine();
    // Again 2 s on, after the package has settled; an entry before then cancels it, so a driver
    // who gets in at once is not left with a dead engine.
    lateKill = Invoke([this] { KillEngine(); }, 2.0);
}

void UseVehicleNew2::OnUpdate() {
    // True on each frame the key is down; waitTime absorbs the repeats and covers the first 0.4
    // seconds after entry, when the entering press may still be held.
    if (inCar && Input::GetKey(kUse)) {
        StartRoutine(Action(2));
    }
}

Routine UseVehicleNew2::Action(int useVehicle) {
    if (waitTime) {
        co_return;
    }
    waitTime = true;
    Rigidbody* body = CarScript ? CarScript->GetComponent<Rigidbody>().Get() : nullptr;
    GameObject* player = PlayerObject.Get();
    if (useVehicle == 1) {
        // Must come before StartEngine, or the delayed stop from OnStart could end the engine just
        // started.
        CancelInvoke(lateKill);
        if (body) {
            body->SetKinematic(false);
            body->isKinematic = false;
        }
        if (LevelManager* level = LevelManager::m_instance.Get()) {
            level->CarControls();
        }
        if (GameObject* cam = CarCamera.Get()) {
            // Loose from the car while driven, so the car's pitch and roll are not passed on to
            // the camera through its parent; leaving attaches it again.
            cam->SetParent(nullptr);
            cam->SetActive(true);
        }
        if (RaycastCar* car = CarScript.Get()) {
            car->StartEngine();
        }
        if (player) {
            player->SetActive(false);
            player->SetParent(&gameObject()); // keeps its offset: it rides along
        }
        inCar = true;
        if (LevelManager* level = LevelManager::m_instance.Get()) {
            level->PlayerInCar();
        }
        co_await WaitSeconds{0.4};
        waitTime = false;
        // Looked up through the Ref only now, since the indicator may have gone during the wait.
        // The latch is already released at this point.
        if (OffScreenIndicator* ind = indicator.Get()) {
            ind->RemoveIndicator(transform());
        }
    } else if (useVehicle == 2) {
        // A kinematic body is not moved by forces, so the parked car holds its place and cannot be
        // pushed or roll away until the next entry undoes this.
        if (body) {
            body->SetKinematic(true);
            body->isKinematic = true;
        }
        if (LevelManager* level = LevelManager::m_instance.Get()) {
            level->NormalControls();
        }
        if (player) {
            // Works on the pointer taken before any wait, which is why the player is handled ahead
            // of the co_await.
            player->SetActive(true);
            player->SetParent(nullptr); // stands where it was carried to
        }
        if (GameObject* cam = CarCamera.Get()) {
            cam->SetActive(false);
            cam->SetParent(&gameObject());
        }
        KillEngine();
        if (HUDManager* hud = HUD.Get()) {
            hud->SetCrosshair(true);
        }
        inCar = false;
        co_await WaitSeconds{0.3};
        waitTime = false;
        // The marker returns 0.3 seconds after the exit, in step with the latch, and the next
        // entry removes it.
        if (OffScreenIndicator* ind = indicator.Get()) {
            ind->AddIndicator(gameObject(), kCarIndicatorKind);
        }
    } else {
        // Codes other than 1 and 2 do nothing but must give the latch back, or the car would stay
        // unusable.
        waitTime = false;
    }
}

void UseVehicleNew2::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (!o.CompareTag("Player")) {
        Send(msg::Damage, o, MessageArg(500));
    }
}

void UseVehicleNew2::Reflect(TypeBuilder<UseVehicleNew2>& t) {
    t.Field("inCar", &UseVehicleNew2::inCar);
    t.Field("CarCamera", &UseVehicleNew2::CarCamera);
    t.Field("CarScript", &UseVehicleNew2::CarScript);
    t.Field("PlayerObject", &UseVehicleNew2::PlayerObject);
    t.Field("waitTime", &UseVehicleNew2::waitTime);
    t.Message(msg::Action, &UseVehicleNew2::Action);
    t.InternalRef(&UseVehicleNew2::HUD);
    t.InternalRef(&UseVehicleNew2::indicator);
}

DZ_REGISTER_COMPONENT(UseVehicleNew2)

} // namespace dz
