#include "game/flow/HUDManager.h"

#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"

namespace dz {

void HUDManager::Reflect(TypeBuilder<HUDManager>& t) {
    DZ_FIELDS(t, RootCross, CrossUp, CrossDown, CrossLeft, CrossRight, hitCross, ScopeRoot, sensitivity);
}

DZ_REGISTER_COMPONENT(HUDManager)

} // namespace dz
