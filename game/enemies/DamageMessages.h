#pragma once
// The damage protocol and the other cross-object events, as declared in game/Messages.h (the one
// table of the game's messages).
//
// One message name may be sent in more than one way: "ApplyDamage" goes upward from a struck
// collider (bullets, arrows, rockets, the knife, blasts, the buggy), straight to a target object
// (the launcher's projectile, a beast's bite, the drone's shot at a root) or straight to a target
// that must have a receiver (a zombie's attack, the wrecked buggy's hit on the player). Each way
// is its own declaration sharing the name, so a sender picks the way, never the flags.

#include "game/Messages.h"

#include <span>

namespace dz {

// The declarations of the damage protocol and its neighbouring events, in a fixed order.
std::span<const GameMessage* const> DamageProtocol();

} // namespace dz
