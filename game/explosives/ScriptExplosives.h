#pragma once
// The player's throwables controller, in the part a weapon drives: the kind carried, the count
// left and the pull and throw flags, and the two routines a weapon starts when it lends its hands
// to a throw. Pulling pins, throwing and planting come with the throwables themselves; until then
// the routines end at once and the flags stay down, so a weapon that holds one just never throws.

#include "engine/core/Component.h"

namespace dz {

enum class Exposives { NONE = 0, GRENADES = 1, CLAYMORE = 2, STICKY = 3 };

class ScriptExplosives : public Component {
public:
    Exposives explType = Exposives::GRENADES;
    int grenadeCount = 3;
    bool readyToThrow = false;
    bool pull = false;
    bool throwing = false;

    Routine Pull(int status);
    Routine Throw(int status);

    static void Reflect(TypeBuilder<ScriptExplosives>& t);
};

} // namespace dz
