/*
 * Checks sending messages by name to components on an object, up through its parents or down
 * through its children. Receivers register methods under a message name in Reflect and append what
 * they got to a list shared by the file, so a test can check who was reached, in what order and
 * with which converted value. SendMessage also returns how many receivers ran, and HasReceiver is
 * held to the same answer. The fixture empties the list before each test.
 */
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

std::vector<std::string> got;

// Takes damage, doubled when a head hit was flagged just before. The flag is how an earlier
// receiver in the same send passes information to this one, so the order of delivery decides the
// result.
class Body : public Component {
public:
    std::string label = "body";
    float hitPoints = 100;
    // Good for one hit: ApplyDamage reads it and then clears it.
    bool headshot = false;
    Ref<GameObject> deactivateOnHit;
    static void Reflect(TypeBuilder<Body>& t) {
        t.Field("label", &Body::label);
        t.InternalRef(&Body::deactivateOnHit);
        // The string is what senders use; several component types may register the same one, as
        // Body and Head both do with ApplyDamage.
        t.Message("ApplyDamage", &Body::ApplyDamage);
        t.Message("Ping", &Body::Ping);
    }
    void ApplyDamage(float damage) {
        // std::to_string prints six decimals, so 10 appears as "10.000000" in the expected
        // strings.
        got.push_back(label + (headshot ? ":head:" : ":") + std::to_string(damage));
        // With the flag set, a hit of 10 takes 20, leaving 80 of 100.
        hitPoints -= headshot ? damage * 2 : damage;
        headshot = false;
        // Switches another object off while a send may still be under way, to show how the rest of
        // that send treats it.
        if (GameObject* o = deactivateOnHit.Get())
            o->SetActive(false);
    }
    void Ping() { got.push_back(label + ":ping"); }
};
DZ_REGISTER_COMPONENT(Body)

// A head collider on a child: marks the hit as a head hit for the body above it.
class Head : public Component {
public:
    Ref<Body> body;
    static void Reflect(TypeBuilder<Head>& t) {
        t.InternalRef(&Head::body);
        t.Message("ApplyDamage", &Head::ApplyDamage);
    }
    // Takes no parameter although the send carries a float; the method is still called and the
    // value is simply not passed on.
    void ApplyDamage() {
        got.push_back("head");
        // The reference may be empty or its component gone, in which case the hit is only logged.
        if (body)
            body->headshot = true;
    }
};
DZ_REGISTER_COMPONENT(Head)

class Numbers : public Component {
public:
    // One receiver for each parameter type, so that the same argument can be sent to different
    // types and the prefix of the logged text tells which one ran.
    static void Reflect(TypeBuilder<Numbers>& t) {
        t.Message("TakeInt", &Numbers::TakeInt);
        t.Message("TakeFloat", &Numbers::TakeFloat);
        t.Message("TakeDouble", &Numbers::TakeDouble);
        t.Message("SetUp", &Numbers::SetUp);
        t.Message("Fuse", &Numbers::Fuse);
    }
    void TakeInt(int v) { got.push_back("int:" + std::to_string(v)); }
    void TakeFloat(float v) { got.push_back("float:" + std::to_string(v)); }
    void TakeDouble(double v) { got.push_back("double:" + std::to_string(v)); }
    void SetUp(std::vector<float> values) { got.push_back("setup:" + std::to_string(values.size())); }
    // A coroutine: the part before co_await runs within the send, the rest in a later frame once
    // the wait is over.
    Routine Fuse() {
        got.push_back("fuse:lit");
        co_await WaitSeconds{1};
        got.push_back("fuse:boom");
    }
};
DZ_REGISTER_COMPONENT(Numbers)

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { got.clear(); }
    World world;
};

TEST_F(MessageTest, UpwardRunsTheStruckChildBeforeTheBodyAbove) {
    GameObject& zombie = world.CreateObject("Zombie");
    Body* body = zombie.AddComponent<Body>();
    // The neck between head and body has no components, so the walk upward has to pass through an
    // object that receives nothing.
    GameObject& head = world.CreateObject("Head", &world.CreateObject("Neck", &zombie));
    head.AddComponent<Head>()->body = body;
    // The result counts receivers that ran, not objects visited: two, although three objects lie
    // on the way up.
    EXPECT_EQ(SendMessage(head, "ApplyDamage", MessageArg(10.0f), Delivery::Upward), 2);
    EXPECT_EQ(got, (std::vector<std::string>{"head", "body:head:10.000000"}));
    EXPECT_FLOAT_EQ(body->hitPoints, 80);
    got.clear();
    // To the object only: the body on the root is not reached from the head.
    EXPECT_EQ(SendMessage(head, "ApplyDamage", MessageArg(10.0f)), 1);
}

TEST_F(MessageTest, BroadcastIsDepthFirstInChildOrder) {
    GameObject& root = world.CreateObject("Root");
    root.AddComponent<Body>()->label = "root";
    GameObject& a = world.CreateObject("A", &root);
    a.AddComponent<Body>()->label = "a";
    world.CreateObject("A1", &a).AddComponent<Body>()->label = "a1";
    world.CreateObject("B", &root).AddComponent<Body>()->label = "b";
    // A1 comes before B because the whole branch under A is finished before its sibling is
    // visited.
    SendMessage(root, "Ping", {}, Delivery::Broadcast);
    EXPECT_EQ(got, (std::vector<std::string>{"root:ping", "a:ping", "a1:ping", "b:ping"}));
}

TEST_F(MessageTest, InactiveObjectsReceiveNothingSwitchedOffComponentsDo) {
    GameObject& root = world.CreateObject("Root");
    Body* b = root.AddComponent<Body>();
    // Disabling a component stops its frame calls but not its messages; only an inactive object
    // shuts messages out.
    b->SetEnabled(false);
    GameObject& off = world.CreateObject("Off", &root);
    off.AddComponent<Body>()->label = "off";
    off.SetActive(false);
    SendMessage(root, "Ping", {}, Delivery::Broadcast);
    EXPECT_EQ(got, (std::vector<std::string>{"body:ping"}));
    got.clear();
    // A receiver whose object an earlier receiver deactivated is skipped.
    off.SetActive(true);
    b->deactivateOnHit = &off;
    // The root's body runs first and switches the child off, so the child is skipped although it
    // was active when the send began. The int 1 reaches the float parameter as 1.000000.
    SendMessage(root, "ApplyDamage", MessageArg(1), Delivery::Broadcast);
    EXPECT_EQ(got, (std::vector<std::string>{"body:1.000000"}));
}

TEST_F(MessageTest, NumbersArriveInTheReceiversOwnType) {
    GameObject& o = world.CreateObject("N");
    o.AddComponent<Numbers>();
    struct Case {
        const char* message;
        MessageArg arg;
        const char* expected;
    };
    const std::vector<float> array{1, 2, 3};
    // Covers both directions between whole and fractional numbers, a missing argument, which
    // arrives as 0, and an array. Truncation toward zero turns -2.5 into -2, not -3.
    const Case cases[] = {
        {"TakeInt", MessageArg(5000), "int:5000"},
        {"TakeInt", MessageArg(37.9f), "int:37"}, // truncated toward zero
        {"TakeInt", MessageArg(-2.5f), "int:-2"},
        {"TakeInt", MessageArg(12.0), "int:12"}, // a whole double arrives unchanged
        {"TakeFloat", MessageArg(20), "float:20.000000"},
        {"TakeFloat", MessageArg(0.25), "float:0.250000"},
        {"TakeDouble", MessageArg(500), "double:500.000000"},
        {"TakeDouble", MessageArg(1.5f), "double:1.500000"},
        {"TakeInt", MessageArg(), "int:0"},
        {"SetUp", MessageArg(array), "setup:3"},
    };
    for (const Case& c : cases) {
        got.clear();
        SendMessage(o, c.message, c.arg);
        // Stops the test on a wrong count, because the next line reads the first entry and an
        // empty list has none.
        ASSERT_EQ(got.size(), 1u) << c.message;
        EXPECT_EQ(got[0], c.expected) << c.message;
    }
}

TEST_F(MessageTest, ARoutineReceiverRunsToItsFirstWaitBeforeSendReturns) {
    GameObject& o = world.CreateObject("Grenade");
    o.AddComponent<Numbers>();
    SendMessage(o, "Fuse");
    EXPECT_EQ(got, (std::vector<std::string>{"fuse:lit"}));
    // Eleven frames of 0.1 make 1.1 seconds, one frame more than the one second wait needs, so
    // rounding in the sum cannot leave it unfinished.
    for (int i = 0; i < 11; ++i)
        world.RunFrame(0.1);
    EXPECT_EQ(got.back(), "fuse:boom");
}

TEST_F(MessageTest, ARequiredMessageWithNoReceiverLogsOneError) {
    GameObject& o = world.CreateObject("Lonely");
    LogCapture capture;
    // The object has no components, so nothing can receive and the count is 0. The error must name
    // both the message and the object, as the checks below require.
    EXPECT_EQ(SendMessage(o, "SetUp", MessageArg(1.0f), Delivery::Upward, Receiver::Required), 0);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains("SetUp"));
    EXPECT_TRUE(capture.Contains("Lonely"));
    // The capture is still the same one and its count adds up, so staying at 1 proves that this
    // send logged nothing.
    SendMessage(o, "SetUp", MessageArg(1.0f), Delivery::Upward, Receiver::Optional);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1) << "not required: silent";
}

// The question "would a send reach anyone?" answers as the send itself would, for every way of
// delivery, and delivers nothing: a car whose receiver sits on a child, a wheel below a receiving
// rig, a receiver on an inactive object, an object with nothing at all.
TEST_F(MessageTest, HasReceiverAnswersAsTheSendWouldWithoutDelivering) {
    GameObject& car = world.CreateObject("Car");
    // The receiver sits two levels down with an empty door between, so a broadcast must look
    // deeper than direct children.
    world.CreateObject("Seat", &world.CreateObject("Door", &car)).AddComponent<Body>();
    GameObject& rig = world.CreateObject("Rig");
    rig.AddComponent<Body>();
    GameObject& wheel = world.CreateObject("Wheel", &rig);
    GameObject& parked = world.CreateObject("Parked");
    world.CreateObject("Inside", &parked).AddComponent<Body>();
    // Switching off the parent is enough to hide the receiver inside it.
    parked.SetActive(false);
    GameObject& ground = world.CreateObject("Ground");
    struct Case {
        GameObject* target;
        Delivery delivery;
        bool reaches;
    };
    const Case cases[] = {
        {&car, Delivery::Broadcast, true},     {&car, Delivery::ToObject, false},
        {&car, Delivery::Upward, false},       {&wheel, Delivery::Upward, true},
        {&wheel, Delivery::ToObject, false},   {&wheel, Delivery::Broadcast, false},
        {&rig, Delivery::ToObject, true},      {&parked, Delivery::Broadcast, false},
        {&ground, Delivery::Broadcast, false}, {&ground, Delivery::Upward, false},
    };
    // One id serves both the question and the send, so the two cannot differ by name.
    const MessageId ping = InternMessage("Ping");
    for (const Case& c : cases) {
        const std::string what = c.target->name + " " + std::to_string(int(c.delivery));
        got.clear();
        // Asked before sending, so that an entry found in the list on the next line can only come
        // from the question.
        EXPECT_EQ(HasReceiver(*c.target, ping, c.delivery), c.reaches) << what;
        EXPECT_TRUE(got.empty()) << what << ": asking delivered";
        EXPECT_EQ(SendMessage(*c.target, ping, {}, c.delivery) > 0, c.reaches) << what;
    }
    // The rig does have a receiver, so the refusal here is due to the default id alone.
    EXPECT_FALSE(HasReceiver(rig, MessageId{}, Delivery::ToObject)) << "no message";
}

} // namespace
} // namespace dz
