#pragma once
// The damage protocol and the other cross-object events: every named message the game sends,
// declared once with its argument, its delivery and whether a receiver is required. Senders and
// receivers use these declarations, never the spelled name.
//
// One message name may be sent in more than one way: "ApplyDamage" goes upward from a struck
// collider (bullets, arrows, rockets, the knife, blasts, the buggy), straight to a target object
// (the launcher's projectile, a beast's bite, the drone's shot at a root) or straight to a target
// that must have a receiver (a zombie's attack, the wrecked buggy's hit on the player). Each way
// is its own declaration sharing the name, so a sender picks the way, never the flags.

#include "engine/core/Message.h"

#include <span>
#include <string_view>

namespace dz {

class GameObject;

// What a message carries. `Number` is any of int, float or double: damage comes as whole
// numbers from some senders and fractions from others, and each receiver reads it in its own
// declared type (a fraction reaching an integer receiver is truncated toward zero, saturating).
enum class MessageArgument : uint8_t { None, Int, Float, Double, FloatArray, Number };

struct GameMessage {
    std::string_view name;    // the receiving method's name, case-sensitive
    MessageArgument argument; // what the senders pass
    Delivery delivery;        // to the object, upward through its ancestors, or broadcast
    bool receiverRequired;    // no receiver along the delivery writes an error line
    std::string_view meaning; // the argument in the game's words, for the table and the docs
    MessageId id = InternMessage(name);

    // Whether a sender's argument fits this declaration.
    bool Accepts(const MessageArg& arg) const;
};

namespace msg {
// Damage: upward from the struck collider (use SendDamage in game/enemies/Damage.h).
inline const GameMessage ApplyDamage{"ApplyDamage", MessageArgument::Number, Delivery::Upward, false,
                                     "damage amount"};
// Damage straight to a target object: the launcher's projectile, a beast's leap or bite, the
// drone's shot (to the root of what it hit).
inline const GameMessage ApplyDamageToTarget{"ApplyDamage", MessageArgument::Number, Delivery::ToObject,
                                             false, "damage amount"};
// Damage straight to a target that must take it: a zombie's attack, the wrecked buggy's 1000 on
// the player.
inline const GameMessage ApplyDamageRequired{"ApplyDamage", MessageArgument::Number, Delivery::ToObject, true,
                                             "damage amount"};
inline const GameMessage ApplyKnifeDamage{"ApplyKnifeDamage", MessageArgument::Float, Delivery::Upward, false,
                                          "the knife's damage"};
inline const GameMessage Damage{"Damage", MessageArgument::Int, Delivery::Upward, false,
                                "run-over damage, always 500"};
inline const GameMessage SetUp{"SetUp", MessageArgument::FloatArray, Delivery::Upward, true,
                               "the projectile's set-up values"};
inline const GameMessage KnifeAttack{"KnifeAttack", MessageArgument::None, Delivery::ToObject, true, "none"};
inline const GameMessage Action{"Action", MessageArgument::Int, Delivery::Broadcast, true,
                                "use code; the use key sends 1"};
inline const GameMessage ChangeTarget{"ChangeTarget", MessageArgument::None, Delivery::Upward, false, "none"};
inline const GameMessage parachuteDestroy{"parachuteDestroy", MessageArgument::None, Delivery::Broadcast,
                                          true, "none"};
inline const GameMessage Enable{"Enable", MessageArgument::None, Delivery::Broadcast, true, "none"};
inline const GameMessage OnPanic{"OnPanic", MessageArgument::None, Delivery::ToObject, false, "none"};
inline const GameMessage OnPain{"OnPain", MessageArgument::None, Delivery::ToObject, false, "none"};
inline const GameMessage OnSafe{"OnSafe", MessageArgument::None, Delivery::ToObject, false, "none"};
} // namespace msg

// Every declaration above, in that order.
std::span<const GameMessage* const> DamageProtocol();

// Sends a declared message the declared way. An argument that does not fit the declaration is a
// programming mistake: it is logged with the message's name and nothing is sent.
int Send(const GameMessage& message, GameObject& target, const MessageArg& arg = {});

} // namespace dz
