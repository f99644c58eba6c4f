#pragma once
// The game's named messages, each declared once: its id, the argument it carries, how it is
// usually delivered, and the component types that receive it. Senders and receivers use these
// ids (msg::ApplyDamage), so a misspelt message fails to compile; tests/game/MessagesTests.cpp
// checks that every listed receiver type is registered and receives the message with the
// argument given here.
//
// One line per message, in its subsystem's group. The receivers column is one of:
//   DZ_MESSAGE(Id, Arg, Delivery, "TypeA TypeB")  the types that must receive it;
//   DZ_MESSAGE_NOT_BUILT(..., "Type")             received by a type not written yet (the test
//                                                 fails once it is registered: move the line to
//                                                 DZ_MESSAGE then);
//   DZ_MESSAGE_EXEMPT(..., "why")                 no component of the game receives it (the
//                                                 soldier package, scene data, tests).
// Arg: None, Int, Float, Double or FloatArray. Delivery: ToObject, Upward or Broadcast.

#include "engine/core/Message.h"

#include <vector>

namespace dz {

struct GameMessage {
    enum class Check : uint8_t { Receivers, NotBuilt, Exempt };

    const char* name;
    ArgKind arg;
    Delivery delivery;
    Check check;
    const char* receivers; // space-separated type names, or why it is exempt
    MessageId id;

    GameMessage(const char* name, ArgKind arg, Delivery delivery, Check check, const char* receivers)
        : name(name), arg(arg), delivery(delivery), check(check), receivers(receivers),
          id(InternMessage(name)) {
        All().push_back(this);
    }
    GameMessage(const GameMessage&) = delete;
    GameMessage& operator=(const GameMessage&) = delete;
    operator MessageId() const { return id; }

    // Every message of the table, in table order.
    static std::vector<const GameMessage*>& All() {
        static std::vector<const GameMessage*> all;
        return all;
    }
};

} // namespace dz

#define DZ_GAME_MESSAGE_ENTRY(Id, Arg, HowDelivered, Kind, Text)                                             \
    inline const ::dz::GameMessage Id {                                                                      \
#Id, ::dz::ArgKind::Arg, ::dz::Delivery::HowDelivered, ::dz::GameMessage::Check::Kind, Text          \
    }
#define DZ_MESSAGE(Id, Arg, HowDelivered, Types)                                                             \
    DZ_GAME_MESSAGE_ENTRY(Id, Arg, HowDelivered, Receivers, Types)
#define DZ_MESSAGE_NOT_BUILT(Id, Arg, HowDelivered, Types)                                                   \
    DZ_GAME_MESSAGE_ENTRY(Id, Arg, HowDelivered, NotBuilt, Types)
#define DZ_MESSAGE_EXEMPT(Id, Arg, HowDelivered, Why)                                                        \
    DZ_GAME_MESSAGE_ENTRY(Id, Arg, HowDelivered, Exempt, Why)

// clang-format off
namespace dz::msg {

// ---- player: movement, parachute, ladder ----
DZ_MESSAGE(CheckDistance,               None,   ToObject,  "PlayerController");
DZ_MESSAGE(SpawnParachute,              None,   ToObject,  "PlayerController");
DZ_MESSAGE(DetachParachute,             None,   ToObject,  "PlayerController");
DZ_MESSAGE(ApplyFallingDamage,          Float,  ToObject,  "PlayerController");
DZ_MESSAGE(OnLadder,                    None,   ToObject,  "PlayerController");
DZ_MESSAGE(OffLadder,                   None,   ToObject,  "PlayerController");
DZ_MESSAGE(JumpOffLadder,               None,   ToObject,  "PlayerController");
DZ_MESSAGE(JumpFromWall,                None,   ToObject,  "PlayerController");
DZ_MESSAGE(parachuteDestroy,            None,   Broadcast, "ParachuteScriptNew");
DZ_MESSAGE_NOT_BUILT(LadderUpdate,      None,   ToObject,  "LadderUse");

// ---- player: health and its effects ----
DZ_MESSAGE(PlayerFallDamage,            Int,    ToObject,  "HealthControllerPlayer");
DZ_MESSAGE(Grounded,                    Int,    ToObject,  "HealthControllerPlayer");
DZ_MESSAGE(ClimbEffect,                 Int,    ToObject,  "HealthControllerPlayer");
DZ_MESSAGE(Shake,                       Float,  ToObject,  "HealthControllerPlayer");
DZ_MESSAGE(Die,                         None,   ToObject,  "HealthControllerPlayer");

// ---- player: sounds ----
DZ_MESSAGE_NOT_BUILT(JumpLand,          None,   ToObject,  "FootStepsController");

// ---- weapons ----

// ---- explosives ----

// ---- damage ----
DZ_MESSAGE(ApplyDamage,                 Int,    Upward,    "HealthControllerPlayer");

// ---- enemies ----

// ---- vehicles ----

// ---- flow: level, menus, HUD ----
DZ_MESSAGE_NOT_BUILT(PlayerParashotOpen, None,  ToObject,  "LevelManager");
DZ_MESSAGE_NOT_BUILT(OffHelp,           None,   ToObject,  "LevelManager");

// ---- world ----

} // namespace dz::msg
// clang-format on
