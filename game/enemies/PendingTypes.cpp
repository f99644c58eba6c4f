/*
 * Finds a component by the message it can receive and returns the first match in component order.
 */
#include "game/enemies/PendingTypes.h"

#include "engine/core/Component.h"
#include "game/Messages.h"

namespace dz::pending {

Component* WaveSpawner(GameObject& scoreObject) {
    for (Component* c : scoreObject.components())
        if (c->Type().FindReceiver(msg::RecountEnemiesInGame))
            return c;
    return nullptr;
}

} // namespace dz::pending
