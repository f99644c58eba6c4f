/*
 * Gathers pointers to the damage messages and their neighbours into one list that callers can
 * walk.
 */
#include "game/enemies/DamageMessages.h"

#include <array>

namespace dz {

std::span<const GameMessage* const> DamageProtocol() {
    // The array is static because the returned span only points into it; a local one would be gone
    // on return. Its length is part of the type: a fifteenth entry does not compile until 14 is
    // raised, and removing one without lowering it leaves a null pointer at the end.
    static const std::array<const GameMessage*, 14> all{&msg::ApplyDamage,
                                                        &msg::ApplyDamageToTarget,
                                                        &msg::ApplyDamageRequired,
                                                        &msg::ApplyKnifeDamage,
                                                        &msg::Damage,
                                                        &msg::SetUp,
                                                        &msg::KnifeAttack,
                                                        &msg::Action,
                                                        &msg::ChangeTarget,
                                                        &msg::parachuteDestroy,
                                                        &msg::Enable,
                                                        &msg::OnPanic,
                                                        &msg::OnPain,
                                                        &msg::OnSafe};
    return all;
}

} // namespace dz
