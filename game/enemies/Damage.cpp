/*
 * Turns a strike into a damage message to the struck game object; a collider is first resolved to
 * its object, so both SendDamage overloads deliver alike.
 */
#include "game/enemies/Damage.h"

#include "engine/physics/Collider.h"
#include "game/enemies/DamageMessages.h"

namespace dz {

int SendDamage(GameObject& struck, const MessageArg& amount) {
    return Send(msg::ApplyDamage, struck, amount);
}

int SendDamage(const Collider& struck, const MessageArg& amount) {
    return SendDamage(struck.gameObject(), amount);
}

int SendKnifeDamage(const Collider& struck, float amount) {
    return Send(msg::ApplyKnifeDamage, struck.gameObject(), amount);
}

} // namespace dz
