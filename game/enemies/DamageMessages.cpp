#include "game/enemies/DamageMessages.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <array>
#include <string>

namespace dz {

bool GameMessage::Accepts(const MessageArg& arg) const {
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

std::span<const GameMessage* const> DamageProtocol() {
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

int Send(const GameMessage& message, GameObject& target, const MessageArg& arg) {
    if (!message.Accepts(arg)) {
        Log::Error("message " + std::string(message.name) + " to " + target.Path() +
                   " sent with an argument its declaration does not take");
        return 0;
    }
    return SendMessage(target, message.id, arg, message.delivery, message.receiverRequired);
}

} // namespace dz
