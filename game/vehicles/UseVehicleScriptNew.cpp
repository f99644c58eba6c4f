#include "game/vehicles/UseVehicleScriptNew.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/flow/HUDManager.h"

namespace dz {

namespace {
const InputId kUse("E");
}

void UseVehicleScriptNew::OnStart() {
    HUD = world().FindComponent<HUDManager>();
}

void UseVehicleScriptNew::OnUpdate() {
    RaycastHit hit;
    HUDManager* hud = HUD.Get();
    // The ray also meets the ground at the player's feet, walls and crates within reach: only
    // what takes the use message counts, or the prompt would show over the ground next to the car
    // and E would go to the ground (nothing happens, an error is logged) while the player thinks
    // it went to the car.
    if (Physics::Raycast(transform().position(), transform().forward(), &hit, maxRayDistance, layerMask) &&
        hit.collider && Reaches(msg::Action, hit.collider->gameObject())) {
        if (hud) {
            hud->ShowInfo = true;
        }
        if (Input::GetKeyDown(kUse)) {
            Send(msg::Action, hit.collider->gameObject(), MessageArg(1));
            if (hud) {
                hud->ShowInfo = false;
                hud->SetCrosshair(false);
            }
        }
    } else if (hud) {
        hud->ShowInfo = false;
    }
}

void UseVehicleScriptNew::Reflect(TypeBuilder<UseVehicleScriptNew>& t) {
    t.Field("maxRayDistance", &UseVehicleScriptNew::maxRayDistance);
    t.Field("layerMask", &UseVehicleScriptNew::layerMask);
    t.Field("showGui", &UseVehicleScriptNew::showGui);
    t.Field("HUD", &UseVehicleScriptNew::HUD);
}

DZ_REGISTER_COMPONENT(UseVehicleScriptNew)

} // namespace dz
