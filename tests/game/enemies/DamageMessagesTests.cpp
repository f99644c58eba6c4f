// The damage protocol as declared, and the damage helper's upward delivery: a receiver on the
// struck collider runs before the ones on its ancestors, in one synchronous send.

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/enemies/Damage.h"
#include "game/enemies/DamageMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

const char* ArgumentWords(MessageArgument a) {
    switch (a) {
    case MessageArgument::None:
        return "none";
    case MessageArgument::Int:
        return "integer";
    case MessageArgument::Float:
        return "float";
    case MessageArgument::Double:
        return "double";
    case MessageArgument::FloatArray:
        return "float array";
    case MessageArgument::Number:
        return "a number";
    }
    return "?";
}

const char* DeliveryWords(Delivery d) {
    switch (d) {
    case Delivery::ToObject:
        return "to the object";
    case Delivery::Upward:
        return "upward";
    case Delivery::Broadcast:
        return "broadcast";
    }
    return "?";
}

struct Row {
    const char* name;
    const char* argument;
    const char* delivery;
    bool required;
};

// Every message of the game and each way it is sent.
TEST(DamageProtocol, EveryMessageWithItsArgumentDeliveryAndRequiredFlag) {
    const std::vector<Row> expected{
        {"ApplyDamage", "a number", "upward", false},        // bullets, arrows, rockets, knife, blasts, buggy
        {"ApplyDamage", "a number", "to the object", false}, // launcher, beast bite, drone shot
        {"ApplyDamage", "a number", "to the object", true},  // zombie attack, wrecked buggy on the player
        {"ApplyKnifeDamage", "float", "upward", false},
        {"Damage", "integer", "upward", false},
        {"SetUp", "float array", "upward", true},
        {"KnifeAttack", "none", "to the object", true},
        {"Action", "integer", "broadcast", true},
        {"ChangeTarget", "none", "upward", false},
        {"parachuteDestroy", "none", "broadcast", true},
        {"Enable", "none", "broadcast", true},
        {"OnPanic", "none", "to the object", false},
        {"OnPain", "none", "to the object", false},
        {"OnSafe", "none", "to the object", false},
    };
    auto all = DamageProtocol();
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const GameMessage& m = *all[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(m.name, expected[i].name);
        EXPECT_STREQ(ArgumentWords(m.argument), expected[i].argument);
        EXPECT_STREQ(DeliveryWords(m.delivery), expected[i].delivery);
        EXPECT_EQ(m.need == Receiver::Required, expected[i].required);
        EXPECT_EQ(m.id, FindMessage(expected[i].name)) << "declared under its own name";
        EXPECT_FALSE(m.meaning.empty());
    }
}

TEST(DamageProtocol, ArgumentsMustFitTheDeclaration) {
    EXPECT_TRUE(msg::ApplyDamage.Accepts(MessageArg(5000)));
    EXPECT_TRUE(msg::ApplyDamage.Accepts(MessageArg(12.5f)));
    EXPECT_TRUE(msg::ApplyDamage.Accepts(MessageArg(3.25)));
    EXPECT_FALSE(msg::ApplyDamage.Accepts(MessageArg()));
    EXPECT_FALSE(msg::KnifeAttack.Accepts(MessageArg(1)));
    EXPECT_FALSE(msg::Damage.Accepts(MessageArg(500.0f)));
    const std::vector<float> setUp{1, 2, 3};
    EXPECT_TRUE(msg::SetUp.Accepts(MessageArg(setUp)));
    EXPECT_FALSE(msg::SetUp.Accepts(MessageArg(1.0f)));
}

// Records the receivers in the order they run, with the amount each read in its own type.
std::vector<std::string>* gCalls = nullptr;

class FloatTaker : public Component {
public:
    std::string label = "float";
    void ApplyDamage(float d) { gCalls->push_back(label + ":" + std::to_string(d)); }
    static void Reflect(TypeBuilder<FloatTaker>& t) {
        t.Field("label", &FloatTaker::label);
        t.Message(msg::ApplyDamage.name, &FloatTaker::ApplyDamage);
    }
};
DZ_REGISTER_COMPONENT(FloatTaker)

class IntTaker : public Component {
public:
    void ApplyDamage(int d) { gCalls->push_back("int:" + std::to_string(d)); }
    static void Reflect(TypeBuilder<IntTaker>& t) {
        t.Message(msg::ApplyDamage.name, &IntTaker::ApplyDamage);
    }
};
DZ_REGISTER_COMPONENT(IntTaker)

class Deaf : public Component {};
DZ_REGISTER_COMPONENT(Deaf)

struct Hierarchy : ::testing::Test {
    World world;
    std::vector<std::string> calls;
    GameObject* root = nullptr;
    GameObject* body = nullptr;
    GameObject* head = nullptr;
    void SetUp() override {
        gCalls = &calls;
        root = &world.CreateObject("Zombie");
        body = &world.CreateObject("Spine", root);
        head = &world.CreateObject("Head", body);
        root->AddComponent<FloatTaker>()->label = "root";
        head->AddComponent<FloatTaker>()->label = "head";
        body->AddComponent<IntTaker>();
    }
    void TearDown() override { gCalls = nullptr; }
};

// Upward from the head: the head's receiver first, then each ancestor's; a fraction reaching an
// integer receiver is truncated toward zero.
TEST_F(Hierarchy, DamageGoesUpwardFromTheStruckObject) {
    EXPECT_EQ(SendDamage(*head, MessageArg(30.75f)), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"head:30.750000", "int:30", "root:30.750000"}));
    calls.clear();
    EXPECT_EQ(SendDamage(*body, MessageArg(-2.9)), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"int:-2", "root:-2.900000"}));
}

// From a struck collider: the same as from its object.
TEST_F(Hierarchy, FromAStruckCollider) {
    auto* box = head->AddComponent<BoxCollider>();
    EXPECT_EQ(SendDamage(*box, MessageArg(5000)), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"head:5000.000000", "int:5000", "root:5000.000000"}));
}

// Inactive objects take nothing; a switched-off component still takes it; nothing along the way
// is no error for a message that needs no receiver.
TEST_F(Hierarchy, InactiveObjectsReceiveNothingSwitchedOffComponentsDo) {
    body->GetComponent<IntTaker>()->SetEnabled(false);
    EXPECT_EQ(SendDamage(*head, MessageArg(1)), 3);
    calls.clear();
    // The spine switched off takes the head with it; the root above still takes its share.
    body->SetActive(false);
    EXPECT_EQ(SendDamage(*head, MessageArg(1)), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"root:1.000000"}));
    GameObject& wall = world.CreateObject("Wall");
    wall.AddComponent<Deaf>();
    EXPECT_EQ(SendDamage(wall, MessageArg(1)), 0);
}

// A message declared with a receiver required writes one error line when none takes it; a
// wrong argument is refused with a line naming the message.
TEST_F(Hierarchy, RequiredReceiverMissingWritesOneErrorLine) {
    std::vector<std::string> errors;
    auto sink = Log::AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error)
            errors.emplace_back(text);
    });
    GameObject& camera = world.CreateObject("MainCamera");
    EXPECT_EQ(Send(msg::KnifeAttack, camera), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("KnifeAttack"), std::string::npos);
    EXPECT_NE(errors[0].find("MainCamera"), std::string::npos);
    errors.clear();
    EXPECT_EQ(Send(msg::ApplyDamageToTarget, *root, MessageArg()), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ApplyDamage"), std::string::npos);
    EXPECT_TRUE(calls.empty());
    Log::RemoveSink(sink);
}

} // namespace
} // namespace dz
