#pragma once
// How weapons, blasts and enemies hurt what they strike: "ApplyDamage" upward from the struck
// collider's object, so a head or body-part receiver on the collider runs before the body's own
// receiver further up. The sender never learns who took it; the amount keeps the type the
// sender gives it (a rocket's integer 5000, a bullet's float, a blast's double) and each
// receiver reads it in its own declared type.

#include "engine/core/Message.h"

namespace dz {

class Collider;
class GameObject;

// Returns the number of receivers that ran (for tests and traces; senders ignore it).
int SendDamage(GameObject& struck, const MessageArg& amount);
int SendDamage(const Collider& struck, const MessageArg& amount);
// The knife's stab on a collider tagged "Enemy": only beasts take it.
int SendKnifeDamage(const Collider& struck, float amount);

} // namespace dz
