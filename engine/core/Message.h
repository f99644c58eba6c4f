#pragma once
// Named messages: a method name and at most one argument (none, integer, float, double or an
// array of floats) delivered to an object, upward through its ancestors, or broadcast through
// its subtree. Names are interned once; sending by id needs no string work.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

class Component;
class GameObject;

struct MessageId {
    uint32_t value = 0; // 0 = none
    bool operator==(const MessageId&) const = default;
    explicit operator bool() const { return value != 0; }
};

MessageId InternMessage(std::string_view name);
// Returns an empty id when the name was never interned (so no receiver can exist for it).
MessageId FindMessage(std::string_view name);
const std::string& MessageName(MessageId id);

enum class ArgKind : uint8_t { None, Int, Float, Double, FloatArray };

struct MessageArg {
    ArgKind kind = ArgKind::None;
    int32_t i = 0;
    float f = 0;
    double d = 0;
    std::span<const float> array;

    MessageArg() = default;
    MessageArg(int32_t v) : kind(ArgKind::Int), i(v) {}
    MessageArg(float v) : kind(ArgKind::Float), f(v) {}
    MessageArg(double v) : kind(ArgKind::Double), d(v) {}
    MessageArg(std::span<const float> v) : kind(ArgKind::FloatArray), array(v) {}
    MessageArg(const std::vector<float>& v) : kind(ArgKind::FloatArray), array(v) {}

    // The number in a receiver's declared type: a whole number arrives unchanged, a fractional
    // one reaching an integer receiver is truncated toward zero.
    int32_t AsInt() const;
    float AsFloat() const;
    double AsDouble() const;
};

enum class Delivery : uint8_t { ToObject, Upward, Broadcast };

// A type's receiver of one message (registered with TypeBuilder::Message).
struct Receiver {
    // Whether a send must reach someone: a required message nobody receives is logged as an error
    // (and shows in the scenario trace); an optional one is simply not delivered.
    enum Need : uint8_t { Optional, Required };

    MessageId id;
    ArgKind param = ArgKind::None;
    bool routine = false;
    std::function<void(Component& self, void* target, const MessageArg&)> call;
};

// Delivers at once: every receiver has run (a routine receiver up to its first wait) before this
// returns. Receivers are collected when the message is sent; one whose object has become
// inactive or gone by its turn is skipped. Inactive objects receive nothing; switched-off
// components do. Returns the number of receivers called.
int SendMessage(GameObject& target, MessageId name, const MessageArg& arg = {},
                Delivery delivery = Delivery::ToObject, Receiver::Need need = Receiver::Optional);
// For names that come from data (button handlers, scenario sends); game code sends ids from
// game/Messages.h, so a misspelt name does not compile.
int SendMessage(GameObject& target, std::string_view name, const MessageArg& arg = {},
                Delivery delivery = Delivery::ToObject, Receiver::Need need = Receiver::Optional);

// Whether a send to target the given way would reach a receiver, delivering nothing and
// allocating nothing: for offering an action only where it does something (a use prompt over
// the ground or a wall would promise what E then cannot do).
bool HasReceiver(GameObject& target, MessageId name, Delivery delivery = Delivery::ToObject);

// Runs receiver's handler of a routine message as a routine owned by owner (it stops when owner
// goes), as a send would start it on the receiver itself. Returns false, doing nothing, when
// receiver's type has no routine receiver for the message.
bool StartReceiverRoutine(Component& owner, Component& receiver, MessageId name, const MessageArg& arg = {});

// Observers of deliveries, for the scenario runner's trace.
struct MessageHooks {
    // Called for each send with the number of receivers reached.
    static void (*onSend)(GameObject& target, MessageId name, Delivery delivery, int receivers);
    // Called when a required receiver was not found (after the error line is logged).
    static void (*onUnreceived)(GameObject& target, MessageId name);
};

} // namespace dz
