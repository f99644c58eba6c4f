#include "game/flow/HUDManager.h"

namespace dz {

void HUDManager::Reflect(TypeBuilder<HUDManager>& t) {
    t.Field("sensitivity", &HUDManager::sensitivity);
}

DZ_REGISTER_COMPONENT(HUDManager)

} // namespace dz
