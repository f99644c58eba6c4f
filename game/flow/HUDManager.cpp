#include "game/flow/HUDManager.h"

#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"

namespace dz {

void HUDManager::SetCrosshair(bool on) {
    if (UIRect* cross = RootCross.Get()) {
        cross->gameObject().SetActive(on);
    }
}

void HUDManager::OnUpdate() {
    if (UIRect* prompt = UseKey.Get()) {
        GameObject& o = prompt->gameObject();
        if (o.activeSelf() != ShowInfo) {
            o.SetActive(ShowInfo);
        }
    }
}

void HUDManager::Reflect(TypeBuilder<HUDManager>& t) {
    DZ_FIELDS(t, RootCross, CrossUp, CrossDown, CrossLeft, CrossRight, hitCross, ScopeRoot, sensitivity,
              UseKey, ShowInfo);
}

DZ_REGISTER_COMPONENT(HUDManager)

} // namespace dz
