// The soldier's body: hit boxes scale the damage messages by part and pass them on once, the
// health's kill handler, and the ragdoll that carries the soldier's velocity.

#include "AgentArena.h"

#include "engine/core/Time.h"
#include "engine/math/Random.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

using namespace agenttest;

TEST(SoldierBody, HitBoxesScaleBothDamageMessagesByPartAndPassThemOnOnce) {
    struct Case {
        const char* part; // "" = the root itself
        const char* message;
        float sent, lost; // lost = sent × multiplier
    };
    // The hit box multiplies by 4 for the head, by 0.6 for the arm and the legs and by 1 for the
    // chest, and a hit on the root counts as sent: 10 to the head costs 40, 10 to an arm 6. Two
    // hits take at most 80 of the 100 health, so no row kills the soldier.
    const Case cases[] = {
        {"Head", "ApplyDamage", 10, 40}, {"Chest", "ApplyDamage", 10, 10},
        {"ArmL", "ApplyDamage", 10, 6},  {"LegR", "ApplyDamage", 10, 6},
        {"Head", "Damage", 5, 20},       {"LegL", "Damage", 10, 6},
        {"", "ApplyDamage", 10, 10},     {"", "Damage", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.message);
        Arena a;
        SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
        a.Run(0.05);
        GameObject& struck = *c.part ? *s.gameObject().FindChild(c.part) : s.gameObject();
        // Sent upward, the message climbs from the struck part to the root, where the health sits.
        // Were the raw message counted besides the scaled one, a head hit of 10 would cost 50 and
        // hits would read 2.
        SendMessage(struck, c.message, MessageArg(c.sent), Delivery::Upward);
        auto h = s.GetComponent<SoldierHealth>();
        EXPECT_FLOAT_EQ(100.0f - h->health, c.lost);
        EXPECT_EQ(h->hits, 1);
        // A second hit in the same frame counts too (and once).
        SendMessage(struck, c.message, MessageArg(c.sent), Delivery::Upward);
        EXPECT_FLOAT_EQ(100.0f - h->health, 2 * c.lost);
    }
}

TEST(SoldierBody, TheKillHandlerRunsForEveryKillingHitAndTheDefaultDeathHappensOnce) {
    int calls = 0, ragdolls = 0;
    // The handler is one static slot, and this lambda holds references to the test's locals, so it
    // must be cleared before the test ends or a later kill would use dead variables.
    SoldierHealth::KillHandler() = [&](SoldierHealth& h) {
        ++calls;
        // DefaultKill switches the health component off, so a later killing hit finds it disabled
        // and only raises calls: the three messages below give 3 calls but 1 ragdoll.
        if (!h.enabled())
            return;
        ++ragdolls;
        SoldierHealth::DefaultKill(h);
    };
    Arena a;
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    a.Run(0.05);
    GameObject& head = *s.gameObject().FindChild("Head");
    SendMessage(head, "ApplyDamage", MessageArg(30.0f), Delivery::Upward); // 120: dead
    SendMessage(head, "ApplyDamage", MessageArg(30.0f), Delivery::Upward); // same frame
    a.Run(0.05);
    SendMessage(*s.gameObject().FindChild("Chest"), "Damage", MessageArg(500.0f), Delivery::Upward);
    SoldierHealth::KillHandler() = nullptr;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ragdolls, 1);
    auto h = s.GetComponent<SoldierHealth>();
    EXPECT_TRUE(h->dead);
    EXPECT_FALSE(h->enabled());
    EXPECT_FALSE(s.enabled()) << "the brain is off";
    EXPECT_EQ(s.state, SoldierState::Dead);
    EXPECT_EQ(h->hits, 1) << "hits after death are not taken";
}

TEST(SoldierBody, TheRagdollKeepsTheFiguresVelocity) {
    EngineRandom().Seed(4);
    Arena a;
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    GameObject& goal = a.world.CreateObject("Goal");
    // At 4 units a second the goal is 10 seconds off, so the soldier is still in full stride when
    // it is hit after 1.5 seconds.
    goal.transform.SetPosition({0, 0, 40});
    s.patrolRoute.push_back(&goal);
    s.walkSpeed = 4.0f;
    a.Run(1.5);
    const glm::vec3 v = s.GetComponent<SoldierHealth>()->Velocity();
    ASSERT_NEAR(v.z, 4.0f, 0.3f) << "running toward the goal";
    s.GetComponent<SoldierHealth>()->TakeDamage(500);
    a.world.RunFrame(1.0 / 60.0);
    for (const char* part : {"Chest", "Head", "LegL"}) {
        auto body = s.gameObject().FindChild(part)->GetComponent<Rigidbody>();
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_NEAR(body->velocity().z, v.z, 0.6f) << part;
    }
    a.Run(1.0);
    EXPECT_GT(s.gameObject().FindChild("Chest")->transform.position().z, s.transform().position().z + 1.0f)
        << "the body flew on while the dead mover stayed";
}

} // namespace
} // namespace dz
