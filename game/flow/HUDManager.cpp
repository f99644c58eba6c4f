#include "game/flow/HUDManager.h"

namespace dz {

void HUDManager::Reflect(TypeBuilder<HUDManager>& t) {
    DZ_FIELDS(t, sensitivity);
}

DZ_REGISTER_COMPONENT(HUDManager)

} // namespace dz
