/*
 * Resolves component types by registered name on every call and caches nothing.
 */
#include "game/player/PendingTypes.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace dz::pending {

Component* LadderUse(GameObject& player) {
    const TypeInfo* type = TypeRegistry::Get().Find("LadderUse");
    return type ? player.GetComponent(*type) : nullptr;
}

GameObject* LevelManagerObject(World& world) {
    const TypeInfo* type = TypeRegistry::Get().Find("LevelManager");
    if (!type)
        return nullptr;
    GameObject* found = nullptr;
    // The walk goes on after a match, so the test on found keeps later objects from replacing the
    // first.
    world.ForEachObject([&](GameObject& o) {
        if (!found && o.activeInHierarchy() && o.GetComponent(*type))
            found = &o;
    });
    return found;
}

} // namespace dz::pending
