#pragma once
// The game's named messages, each declared once: its id, the argument its senders pass, how it is
// delivered, whether a receiver is required, what the argument means, and which component types
// receive it. Senders and receivers use these ids, never a spelled name, so a misspelt message
// fails to compile:
//
//     Send(msg::parachuteDestroy, *chute);              // the declared delivery and need
//     t.Message(msg::parachuteDestroy, &ParachuteScriptNew::parachuteDestroy);
//
// tests/game/MessagesTests.cpp checks every line against the registered receivers.
//
// Adding a message is one line in its subsystem's group:
//     DZ_MESSAGE(Id, Argument, Delivery, Need, "meaning", Receivers);
// Argument: None, Int, Float, Double, FloatArray, or Number (any of int, float, double; each
// receiver reads it in its own declared type). Delivery: ToObject, Upward or Broadcast. Need:
// Optional or Required. Receivers is one of
//     Types("TypeA TypeB")   the types that must receive it, with a fitting parameter;
//     NotBuilt("Type")       received by a type not written yet: the test fails once that type is
//                            registered, so the line then changes to Types;
//     Exempt("why")          no component of the game receives it (the soldier package, scene
//                            data, tests).
// A message sent in more than one way declares each further way with DZ_MESSAGE_WAY, naming the
// first declaration: DZ_MESSAGE_WAY(ApplyDamageToTarget, ApplyDamage, ToObject, Optional).

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Message.h"

#include <string>
#include <string_view>
#include <vector>

namespace dz {

enum class MessageArgument : uint8_t { None, Int, Float, Double, FloatArray, Number };

struct MessageReceivers {
    enum class Check : uint8_t { Types, NotBuilt, Exempt, SameAsFirstWay };
    Check check;
    std::string_view text; // space-separated type names, or why it is exempt
};

struct GameMessage {
    std::string_view name;
    MessageArgument argument;
    Delivery delivery;
    Receiver::Need need;
    std::string_view meaning;
    MessageReceivers receivers;
    MessageId id;

    GameMessage(std::string_view name, MessageArgument argument, Delivery delivery, Receiver::Need need,
                std::string_view meaning, MessageReceivers receivers)
        : name(name), argument(argument), delivery(delivery), need(need), meaning(meaning),
          receivers(receivers), id(InternMessage(name)) {
        All().push_back(this);
    }
    // Another way of sending first's message.
    GameMessage(const GameMessage& first, Delivery delivery, Receiver::Need need)
        : GameMessage(first.name, first.argument, delivery, need, first.meaning,
                      {MessageReceivers::Check::SameAsFirstWay, first.name}) {}
    GameMessage(const GameMessage&) = delete;
    GameMessage& operator=(const GameMessage&) = delete;

    operator MessageId() const { return id; }

    // Whether a sender's argument fits this declaration.
    bool Accepts(const MessageArg& arg) const {
        switch (argument) {
        case MessageArgument::None:
            return arg.kind == ArgKind::None;
        case MessageArgument::Int:
            return arg.kind == ArgKind::Int;
        case MessageArgument::Float:
            return arg.kind == ArgKind::Float;
        case MessageArgument::Double:
            return arg.kind == ArgKind::Double;
        case MessageArgument::FloatArray:
            return arg.kind == ArgKind::FloatArray;
        case MessageArgument::Number:
            return arg.kind == ArgKind::Int || arg.kind == ArgKind::Float || arg.kind == ArgKind::Double;
        }
        return false;
    }

    // Every declaration of the table, in table order.
    static std::vector<const GameMessage*>& All() {
        static std::vector<const GameMessage*> all;
        return all;
    }
};

// Sends a declared message the declared way. An argument that does not fit the declaration is a
// programming mistake: it is logged with the message's name and nothing is sent.
inline int Send(const GameMessage& message, GameObject& target, const MessageArg& arg = {}) {
    if (!message.Accepts(arg)) {
        Log::Error("message " + std::string(message.name) + " to " + target.Path() +
                   " sent with an argument its declaration does not take");
        return 0;
    }
    return SendMessage(target, message.id, arg, message.delivery, message.need);
}

// Whether sending the declared message to target would reach a receiver (nothing is sent).
inline bool Reaches(const GameMessage& message, GameObject& target) {
    return HasReceiver(target, message.id, message.delivery);
}

namespace msg {
constexpr MessageReceivers Types(std::string_view types) {
    return {MessageReceivers::Check::Types, types};
}
constexpr MessageReceivers NotBuilt(std::string_view types) {
    return {MessageReceivers::Check::NotBuilt, types};
}
constexpr MessageReceivers Exempt(std::string_view why) {
    return {MessageReceivers::Check::Exempt, why};
}
} // namespace msg

} // namespace dz

#define DZ_MESSAGE(Id, Argument, HowDelivered, Need, Meaning, Receivers)                                     \
    inline const ::dz::GameMessage Id {                                                                      \
#Id, ::dz::MessageArgument::Argument, ::dz::Delivery::HowDelivered, ::dz::Receiver::Need, Meaning,   \
            Receivers                                                                                        \
    }
#define DZ_MESSAGE_WAY(Id, First, HowDelivered, Need)                                                        \
    inline const ::dz::GameMessage Id {                                                                      \
        First, ::dz::Delivery::HowDelivered, ::dz::Receiver::Need                                            \
    }

// clang-format off
namespace dz::msg {

// ---- player: movement, parachute, ladder ----
DZ_MESSAGE(CheckDistance,      None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(SpawnParachute,     None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(DetachParachute,    None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(ApplyFallingDamage, Float,      ToObject,  Optional, "the fall's height", Types("PlayerController"));
DZ_MESSAGE(OnLadder,           None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(OffLadder,          None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(JumpOffLadder,      None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(JumpFromWall,       None,       ToObject,  Optional, "none",              Types("PlayerController"));
DZ_MESSAGE(parachuteDestroy,   None,       Broadcast, Required, "none",              Types("ParachuteScriptNew"));
DZ_MESSAGE(LadderUpdate,       None,       ToObject,  Optional, "none",              NotBuilt("LadderUse"));

// ---- player: health and its effects ----
DZ_MESSAGE(PlayerFallDamage,   Int,        ToObject,  Optional, "damage of the fall", Types("HealthControllerPlayer"));
DZ_MESSAGE(Grounded,           Int,        ToObject,  Optional, "2: body lands, else legs", Types("HealthControllerPlayer"));
DZ_MESSAGE(ClimbEffect,        Int,        ToObject,  Optional, "which climb kick",  Types("HealthControllerPlayer"));
DZ_MESSAGE(Shake,              Float,      ToObject,  Optional, "seconds",           Types("HealthControllerPlayer"));
DZ_MESSAGE(Die,                None,       ToObject,  Optional, "none",              Types("HealthControllerPlayer"));

// ---- player: sounds ----
DZ_MESSAGE(JumpLand,           None,       ToObject,  Optional, "none",              NotBuilt("FootStepsController"));

// ---- damage (game/enemies/Damage.h sends ApplyDamage upward from a struck collider) ----
// Bullets, arrows, rockets, the knife, blasts, the buggy.
DZ_MESSAGE(ApplyDamage,        Number,     Upward,    Optional, "damage amount",     Types("HealthControllerPlayer SoldierHealth SoldierHitBox EnemyDamageNew EnemyDamageHeadNew EnemyDamageRagdollNew BodyPartsDamageNew BeastDamageNew ObjectDamageNew GlassScriptNew glassBreaker HelicopterHealthNew"));
// The launcher's projectile, a beast's leap or bite, the drone's shot (to the root of what it hit).
DZ_MESSAGE_WAY(ApplyDamageToTarget, ApplyDamage, ToObject, Optional);
// A zombie's attack, the wrecked buggy's 1000 on the player.
DZ_MESSAGE_WAY(ApplyDamageRequired, ApplyDamage, ToObject, Required);
DZ_MESSAGE(ApplyKnifeDamage,   Float,      Upward,    Optional, "the knife's damage", Types("BeastDamageNew"));
DZ_MESSAGE(Damage,             Int,        Upward,    Optional, "run-over damage, always 500", Types("SoldierHealth SoldierHitBox"));

// ---- weapons ----
DZ_MESSAGE(SetUp,              FloatArray, Upward,    Required, "the projectile's set-up values", Types("BulletNew BulletSimpleNew"));
DZ_MESSAGE(KnifeAttack,        None,       ToObject,  Required, "none",              Types("MeleeKnifeNew"));

// ---- explosives ----

// ---- enemies ----
// A beast tells the wave spawner on the score object that it is gone.
DZ_MESSAGE(RecountEnemiesInGame, None,     ToObject,  Optional, "none",              NotBuilt("SpawnerWithVawesNew"));
DZ_MESSAGE(ChangeTarget,       None,       Upward,    Optional, "none",              Exempt("receivers come with the enemies"));
DZ_MESSAGE(OnPanic,            None,       ToObject,  Optional, "none",              Exempt("for the soldier package"));
DZ_MESSAGE(OnPain,             None,       ToObject,  Optional, "none",              Exempt("for the soldier package"));
DZ_MESSAGE(OnSafe,             None,       ToObject,  Optional, "none",              Exempt("for the soldier package"));

// ---- vehicles ----
DZ_MESSAGE(Action,             Int,        Broadcast, Required, "use code; the use key sends 1", Types("UseVehicleNew2 UseHelicopterScript"));
DZ_MESSAGE(Enable,             None,       Broadcast, Required, "none",              Types("OnEnabledExpoladNew"));

// ---- flow: level, menus, HUD, score ----
DZ_MESSAGE(PlayerParashotOpen, None,       ToObject,  Optional, "none",              Types("LevelManager"));
DZ_MESSAGE(OffHelp,            None,       ToObject,  Optional, "none",              Types("LevelManager"));
// The level's panel buttons (the interface sends them by name).
DZ_MESSAGE(PauseButton,        None,       ToObject,  Required, "none",              Types("LevelManager"));
DZ_MESSAGE(RestartButton,      None,       ToObject,  Required, "none",              Types("LevelManager"));
DZ_MESSAGE(HomeButton,         None,       ToObject,  Required, "none",              Types("LevelManager"));
DZ_MESSAGE(NextButton,         None,       ToObject,  Required, "none",              Types("LevelManager MainmenuManager"));
DZ_MESSAGE(RateUsButton,       None,       ToObject,  Required, "none",              Types("LevelManager"));
// The main menu's buttons and sliders (NextButton above is the shop carousel's "next" there).
DZ_MESSAGE(MainMenuPlayButton, None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(TopBarHomeBtn,      None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(TopBarGunsBtn,      None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(TopBarSettingBtn,   None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(TopBarRateUsBtn,    None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(TopBarBackBtn,      None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(ModeCompaignButton, None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(ModeSettingButton,  None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(ModeGunsButton,     None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(SpecficLevelBtn,    Int,        ToObject,  Required, "the level's index", Types("MainmenuManager"));
DZ_MESSAGE(StatementPlayBtn,   None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(PreButton,          None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(SelectionOfGun,     None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(BuyingOfGun,        None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(ShowRewardedVideo,  None,       ToObject,  Required, "none",              Types("MainmenuManager"));
DZ_MESSAGE(OnSoundChange,      Float,      ToObject,  Required, "the slider's value", Types("MainmenuManager"));
DZ_MESSAGE(OnSenstivityChange, Float,      ToObject,  Required, "the slider's value", Types("MainmenuManager"));
DZ_MESSAGE(addScore,           Int,        ToObject,  Optional, "points",            Types("ManagerScore"));
DZ_MESSAGE(DecreaseScore,      Int,        ToObject,  Optional, "points",            Types("ManagerScore"));
DZ_MESSAGE(DrawCrosshair,      None,       ToObject,  Optional, "none",              Types("ManagerScore"));

// ---- world ----

} // namespace dz::msg
// clang-format on
