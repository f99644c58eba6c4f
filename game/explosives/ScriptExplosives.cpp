/*
 * Pull and Throw finish as soon as they start, ignoring their argument and leaving the flags
 * alone.
 */
#include "game/explosives/ScriptExplosives.h"

namespace dz {

Routine ScriptExplosives::Pull(int) {
    co_return;
}

Routine ScriptExplosives::Throw(int) {
    co_return;
}

void ScriptExplosives::Reflect(TypeBuilder<ScriptExplosives>& t) {
    DZ_FIELDS(t, explType, grenadeCount, readyToThrow, pull, throwing);
}

// Repeats the names and numbers of the enum, so a new kind has to be added in both places.
DZ_REGISTER_ENUM(Exposives, {"NONE", 0}, {"GRENADES", 1}, {"CLAYMORE", 2}, {"STICKY", 3})
DZ_REGISTER_COMPONENT(ScriptExplosives)

} // namespace dz
