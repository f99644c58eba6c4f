/*
 * Finds the components that handle a message id and calls them in order. Names become integer ids
 * through one interning table. SendMessage works in two passes: it gathers the matching receivers
 * into a shared buffer, then calls them, checking each one again because an earlier handler may
 * have changed the scene. HasReceiver walks the same objects under the same activity rule but
 * stops at the first match. StartReceiverRoutine skips the gathering and the hooks and calls one
 * receiver directly.
 */
#include "engine/core/Message.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace dz {
namespace {

struct MessageTable {
    std::unordered_map<std::string, uint32_t> ids;
    // An id is the index of its name here. The empty entry takes index 0, the "none" id, so the
    // first interned name gets 1.
    std::vector<std::string> names{std::string()};
};

MessageTable& Messages() {
    static MessageTable t;
    return t;
}

struct PendingCall {
    // A Ref, not a pointer, so a component destroyed by an earlier handler reads as empty at its
    // turn.
    Ref<Component> component;
    const Receiver* receiver;
};

// One buffer for all deliveries; a nested send works above the outer send's entries and trims
// back when done, so steady-state deliveries allocate nothing.
std::vector<PendingCall>& CallBuffer() {
    static std::vector<PendingCall> buffer;
    return buffer;
}

void Collect(GameObject& obj, MessageId id, std::vector<PendingCall>& out) {
    if (!obj.activeInHierarchy())
        return;
    for (Component* c : obj.components())
        if (const Receiver* r = c->Type().FindReceiver(id))
            out.push_back({Ref<Component>(c), r});
}

// Parents come before their children, and an inactive object cuts off its whole subtree.
void CollectBroadcast(GameObject& obj, MessageId id, std::vector<PendingCall>& out) {
    if (!obj.activeInHierarchy())
        return;
    Collect(obj, id, out);
    for (GameObject* child : obj.children())
        CollectBroadcast(*child, id, out);
}

bool AnyReceiver(GameObject& obj, MessageId id) {
    if (!obj.activeInHierarchy())
        return false;
    for (Component* c : obj.components())
        if (c->Type().FindReceiver(id))
            return true;
    return false;
}

bool AnyReceiverBelow(GameObject& obj, MessageId id) {
    if (AnyReceiver(obj, id))
        return true;
    // AnyReceiver is false both for an inactive object and for one without a receiver; only the
    // inactive one ends the descent.
    if (!obj.activeInHierarchy())
        return false;
    for (GameObject* child : obj.children())
        if (AnyReceiverBelow(*child, id))
            return true;
    return false;
}

} // namespace

void (*MessageHooks::onSend)(GameObject&, MessageId, Delivery, int) = nullptr;
void (*MessageHooks::onUnreceived)(GameObject&, MessageId) = nullptr;

MessageId InternMessage(std::string_view name) {
    MessageTable& t = Messages();
    auto it = t.ids.find(std::string(name));
    if (it != t.ids.end())
        return MessageId{it->second};
    uint32_t id = static_cast<uint32_t>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return MessageId{id};
}

MessageId FindMessage(std::string_view name) {
    MessageTable& t = Messages();
    auto it = t.ids.find(std::string(name));
    return it == t.ids.end() ? MessageId{} : MessageId{it->second};
}

// Id 0 and unknown ids give the empty name. The reference leads into the names vector, which
// interning a new name may move.
const std::string& MessageName(MessageId id) {
    MessageTable& t = Messages();
    return id.value < t.names.size() ? t.names[id.value] : t.names[0];
}

namespace {
// A finite number past the integer range saturates (a plain cast would be undefined); a
// non-finite one reads 0.
int32_t TruncateToInt(double v) {
    if (!std::isfinite(v))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Clamping before the cast makes 1e12 read as 2147483647; -2.9 becomes -2.
    return static_cast<int32_t>(std::trunc(std::clamp(v, lo, hi)));
}
} // namespace

// A missing argument or a float array reads as 0, here and in the two conversions below.
int32_t MessageArg::AsInt() const {
    switch (kind) {
    case ArgKind::Int:
        return i;
    case ArgKind::Float:
        return TruncateToInt(f);
    case ArgKind::Double:
        return TruncateToInt(d);
    default:
        return 0;
    }
}

float MessageArg::AsFloat() const {
    switch (kind) {
    case ArgKind::Int:
        return static_cast<float>(i);
    case ArgKind::Float:
        return f;
    case ArgKind::Double:
        return static_cast<float>(d);
    default:
        return 0;
    }
}

double MessageArg::AsDouble() const {
    switch (kind) {
    case ArgKind::Int:
        return i;
    case ArgKind::Float:
        return f;
    case ArgKind::Double:
        return d;
    default:
        return 0;
    }
}

int SendMessage(GameObject& target, MessageId id, const MessageArg& arg, Delivery delivery,
                Receiver::Need need) {
    std::vector<PendingCall>& buffer = CallBuffer();
    // Entries below base belong to outer sends that are still running.
    const size_t base = buffer.size();
    if (id) {
        switch (delivery) {
        case Delivery::ToObject:
            Collect(target, id, buffer);
            break;
        case Delivery::Upward:
            // Each ancestor is tested by itself, so an inactive target does not keep an active
            // parent from receiving.
            for (GameObject* o = &target; o; o = o->parent())
                Collect(*o, id, buffer);
            break;
        case Delivery::Broadcast:
            CollectBroadcast(target, id, buffer);
            break;
        }
    }
    const size_t collected = buffer.size() - base;
    int called = 0;
    for (size_t i = base; i < base + collected; ++i) {
        // Copied, since a nested send may grow the buffer and move its entries.
        PendingCall call = buffer[i];
        Component* c = call.component.Get();
        if (!c || !c->gameObject().activeInHierarchy())
            continue;
        const Receiver& r = *call.receiver;
        // A send without an argument still reaches an array receiver; a refused number is not
        // counted in called.
        if (r.param == ArgKind::FloatArray && arg.kind != ArgKind::FloatArray && arg.kind != ArgKind::None) {
            Log::Error("message " + MessageName(id) + " to " + c->gameObject().Path() + " (" +
                       c->Type().name + ") expects an array of floats; a number was sent");
            continue;
        }
        ++called;
        r.call(*c, c->Type().target(c), arg);
    }
    buffer.resize(base);
    // Tests collected, not called: receivers that were found but then skipped do not make the
    // message unreceived.
    if (need == Receiver::Required && collected == 0) {
        Log::Error("message " + MessageName(id) + " sent to " + target.Path() + " has no receiver");
        if (MessageHooks::onUnreceived)
            MessageHooks::onUnreceived(target, id);
    }
    // Runs after the handlers, so a nested send is reported before the outer one.
    if (MessageHooks::onSend)
        MessageHooks::onSend(target, id, delivery, called);
    return called;
}

int SendMessage(GameObject& target, std::string_view name, const MessageArg& arg, Delivery delivery,
                Receiver::Need need) {
    // A name nothing registered has no receivers; it is interned only so the error can name it.
    MessageId id = FindMessage(name);
    return SendMessage(target, id ? id : InternMessage(name), arg, delivery, need);
}

bool HasReceiver(GameObject& target, MessageId id, Delivery delivery) {
    if (!id)
        return false;
    switch (delivery) {
    case Delivery::ToObject:
        return AnyReceiver(target, id);
    case Delivery::Upward:
        for (GameObject* o = &target; o; o = o->parent())
            if (AnyReceiver(*o, id))
                return true;
        return false;
    case Delivery::Broadcast:
        return AnyReceiverBelow(target, id);
    }
    return false;
}

bool StartReceiverRoutine(Component& owner, Component& receiver, MessageId name, const MessageArg& arg) {
    const Receiver* r = receiver.Type().FindReceiver(name);
    if (!r || !r->routine)
        return false;
    // owner goes in as self while receiver supplies only the target, which ties the routine to
    // owner.
    r->call(owner, receiver.Type().target(&receiver), arg);
    return true;
}

} // namespace dz
