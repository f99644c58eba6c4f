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
    if (Physics::Raycast(transform().position(), transform().forward(), &hit, maxRayDistance, layerMask)) {
        if (hud) {
            hud->ShowInfo = true;
        }
        if (Input::GetKeyDown(kUse) && hit.collider) {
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
