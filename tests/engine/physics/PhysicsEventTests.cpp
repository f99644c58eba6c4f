// Trigger and collision notifications: order, counts, contacts, and exits on switches.

#include "tests/engine/physics/PhysicsTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dz;
using namespace dz::test;

namespace {

// "Enter T 3/5" style lines for a compact comparison of what a step reported.
std::vector<std::string> Describe(const PhysicsWorld& w) {
    std::vector<std::string> out;
    for (const ContactEvent& e : w.Events()) {
        const char* phase = e.phase == ContactPhase::Enter  ? "Enter"
                            : e.phase == ContactPhase::Stay ? "Stay"
                                                            : "Exit";
        out.push_back(std::string(phase) + (e.trigger ? " T " : " C ") + std::to_string(e.userA) + "/" +
                      std::to_string(e.userB));
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(PhysicsEvents, BodyFallingThroughATriggerOntoTheFloor) {
    PhysicsWorld w;
    ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.user = 1;
    w.CreateCollider(floor);
    ColliderDesc zone = Box({0, 2, 0}, {2, 0.5f, 2});
    zone.trigger = true;
    zone.user = 2;
    w.CreateCollider(zone);
    BodyDesc bd;
    bd.position = {0, 4, 0};
    BodyId body = w.CreateBody(bd);
    ColliderDesc c = Sphere({0, 0, 0}, 0.25f);
    c.body = body;
    c.user = 3;
    w.CreateCollider(c);

    std::vector<Lines> steps;
    for (int i = 0; i < 80; ++i) {
        w.Step(0.02f);
        Lines l = Describe(w);
        if (!l.empty()) {
            steps.push_back(l);
        }
    }
    // Collapse runs of identical steps to see the sequence.
    std::vector<Lines> seq;
    for (const Lines& l : steps) {
        if (seq.empty() || seq.back() != l) {
            seq.push_back(l);
        }
    }
    ASSERT_GE(seq.size(), 5u);
    EXPECT_EQ(seq[0], (Lines{"Enter T 2/3"}));
    EXPECT_EQ(seq[1], (Lines{"Stay T 2/3"}));
    EXPECT_EQ(seq[2], (Lines{"Exit T 2/3"}));
    EXPECT_EQ(seq[3], (Lines{"Enter C 1/3"}));
    EXPECT_EQ(seq[4], (Lines{"Stay C 1/3"}));
    // Landed: the collision's contact is on the floor, its normal up from the floor into the ball.
    const ContactEvent& e = w.Events().back();
    ASSERT_GT(e.contactCount, 0);
    EXPECT_NEAR(e.contacts[0].point.y, 0.0f, 0.02f);
    EXPECT_GT(e.contacts[0].normal.y * (e.userA == 1 ? -1.0f : 1.0f), 0.99f);
}

TEST(PhysicsEvents, RelativeVelocityAndImpulseAtImpact) {
    PhysicsWorld w;
    w.SetGravity({0, 0, 0});
    ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.user = 1;
    w.CreateCollider(floor);
    BodyId body = AddBoxBody(w, {0, 0.52f, 0}, {0.5f, 0.5f, 0.5f}, 2.0f);
    w.SetVelocity(body, {0, -3, 0});
    for (int i = 0; i < 5; ++i) {
        w.Step(0.02f);
        if (!w.Events().empty()) {
            break;
        }
    }
    ASSERT_EQ(w.Events().size(), 1u);
    const ContactEvent& e = w.Events()[0];
    EXPECT_EQ(e.phase, ContactPhase::Enter);
    EXPECT_NEAR(glm::length(e.relativeVelocity), 3.0f, 0.05f);
    EXPECT_GT(e.impulse, 1.0f); // it stopped a 2 kg box moving at 3
    EXPECT_EQ(e.bodyA == body || e.bodyB == body, true);
}

TEST(PhysicsEvents, StaticPairsNotifyNothingAndKinematicTriggersDo) {
    PhysicsWorld w;
    ColliderDesc a = Box({0, 0, 0}, {1, 1, 1});
    a.trigger = true;
    a.user = 1;
    w.CreateCollider(a);
    ColliderDesc b = Box({0.5f, 0, 0}, {1, 1, 1});
    b.user = 2;
    w.CreateCollider(b);
    w.Step(0.02f);
    EXPECT_TRUE(w.Events().empty());

    BodyDesc kd;
    kd.kinematic = true;
    kd.position = {10, 0, 0};
    kd.user = 30;
    BodyId kin = w.CreateBody(kd);
    ColliderDesc kc = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    kc.body = kin;
    kc.user = 3;
    w.CreateCollider(kc);
    w.Step(0.02f);
    EXPECT_TRUE(w.Events().empty());
    w.MovePosition(kin, {0, 0, 0}); // into both: the trigger notifies, the static solid does not
    w.Step(0.02f);
    EXPECT_EQ(Describe(w), (Lines{"Enter T 1/3"}));
    EXPECT_EQ(w.Events()[0].bodyUserB, 30u);
    EXPECT_NEAR(w.BodyPosition(kin).x, 0.0f, 1e-5f);
}

// A body resting in a trigger and on a solid box; the collider is switched mid-contact.
TEST(PhysicsEvents, SwitchesMidContactGiveOneExit) {
    enum { kDisableTrigger, kDestroyTrigger, kSolidToTrigger, kDisableBody, kDestroyBody };
    for (int mode : {kDisableTrigger, kDestroyTrigger, kSolidToTrigger, kDisableBody, kDestroyBody}) {
        PhysicsWorld w;
        ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
        floor.user = 1;
        ColliderId floorId = w.CreateCollider(floor);
        ColliderDesc zone = Box({0, 0.5f, 0}, {2, 1, 2});
        zone.trigger = true;
        zone.user = 2;
        ColliderId zoneId = w.CreateCollider(zone);
        ColliderId bodyCollider = 0;
        BodyId body = AddBoxBody(w, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, &bodyCollider);
        w.SetNeverSleep(body, true);
        (void)bodyCollider;
        // Body collider user is 0: "0" in the lines below.
        for (int i = 0; i < 10; ++i) {
            w.Step(0.02f);
        }
        ASSERT_EQ(Describe(w), (Lines{"Stay C 1/0", "Stay T 2/0"})) << mode;
        Lines expect;
        switch (mode) {
        case kDisableTrigger:
            w.SetEnabled(zoneId, false);
            expect = {"Exit T 2/0", "Stay C 1/0"};
            break;
        case kDestroyTrigger:
            w.DestroyCollider(zoneId);
            expect = {"Exit T 2/0", "Stay C 1/0"};
            break;
        case kSolidToTrigger:
            w.SetTrigger(floorId, true); // the body now falls through the floor it stood on
            expect = {"Exit C 1/0", "Enter T 1/0", "Stay T 2/0"};
            break;
        case kDisableBody:
            w.SetEnabled(bodyCollider, false);
            expect = {"Exit C 1/0", "Exit T 2/0"};
            break;
        case kDestroyBody:
            w.DestroyBody(body);
            expect = {"Exit C 1/0", "Exit T 2/0"};
            break;
        }
        w.Step(0.02f);
        EXPECT_EQ(Describe(w), expect) << mode;
        w.Step(0.02f);
        for (const ContactEvent& e : w.Events()) {
            EXPECT_NE(e.phase, ContactPhase::Exit) << "exit repeated, mode " << mode;
        }
    }
}

TEST(PhysicsEvents, LayersAndIgnoredPairs) {
    PhysicsWorld w;
    ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.layer = 4;
    w.CreateCollider(floor);
    BodyDesc bd;
    bd.position = {0, 1, 0};
    bd.layer = 5;
    BodyId a = w.CreateBody(bd);
    ColliderDesc c = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    c.body = a;
    c.layer = 5;
    w.CreateCollider(c);
    w.SetLayerCollision(4, 5, false);
    EXPECT_FALSE(w.LayersCollide(5, 4));
    for (int i = 0; i < 40; ++i) {
        w.Step(0.02f);
    }
    EXPECT_LT(w.BodyPosition(a).y, -1.0f); // fell through
    EXPECT_TRUE(w.Events().empty());

    // An ignored pair: the ball passes through the one box and lands on the other.
    PhysicsWorld w2;
    ColliderId low = w2.CreateCollider(Box({0, -0.5f, 0}, {10, 0.5f, 10}));
    ColliderId high = w2.CreateCollider(Box({0, 2, 0}, {10, 0.2f, 10}));
    ColliderId ball = 0;
    BodyId b = AddBoxBody(w2, {0, 4, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, &ball);
    w2.IgnoreCollision(ball, high);
    for (int i = 0; i < 100; ++i) {
        w2.Step(0.02f);
    }
    EXPECT_NEAR(w2.BodyPosition(b).y, 0.2f, 0.05f);
    (void)low;
}

// A collider is found by either side of its pairs (older partners list it second, newer ones
// first); several drops before the next step send each pair's exit once, in pair order, and a
// collider back on meets its partners again.
TEST(PhysicsEvents, DropsInOneFrameSendEachExitOnceInPairOrder) {
    PhysicsWorld w;
    ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.user = 1;
    ColliderId floorId = w.CreateCollider(floor);
    ColliderDesc before = Box({0, 0.5f, 0}, {3, 1, 3});
    before.trigger = true;
    before.user = 2;
    ColliderId beforeId = w.CreateCollider(before);
    ColliderId middle = 0, right = 0;
    BodyId a = AddBoxBody(w, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, &middle);
    BodyId b = AddBoxBody(w, {2, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, &right);
    w.SetNeverSleep(a, true);
    w.SetNeverSleep(b, true);
    ColliderDesc after = Box({1, 0.5f, 0}, {2, 1, 1});
    after.trigger = true;
    after.user = 5;
    ColliderId afterId = w.CreateCollider(after);
    for (int i = 0; i < 10; ++i) {
        w.Step(0.02f);
    }
    // Body colliders have users 0: the floor and both zones pair with both bodies.
    ASSERT_EQ(Describe(w),
              (Lines{"Stay C 1/0", "Stay C 1/0", "Stay T 2/0", "Stay T 2/0", "Stay T 0/5", "Stay T 0/5"}));
    auto exits = [&] {
        std::vector<ContactEvent> out;
        w.TakePendingExits(out);
        Lines lines;
        for (const ContactEvent& e : out) {
            lines.push_back(std::to_string(e.colliderA) + "-" + std::to_string(e.colliderB));
        }
        return lines;
    };
    const std::string f = std::to_string(floorId), y = std::to_string(beforeId), m = std::to_string(middle),
                      r = std::to_string(right), z = std::to_string(afterId);
    w.SetEnabled(middle, false);
    EXPECT_EQ(exits(), (Lines{f + "-" + m, y + "-" + m, m + "-" + z}));
    w.SetEnabled(afterId, false); // its pair with the middle box is gone already
    EXPECT_EQ(exits(), (Lines{r + "-" + z}));
    w.SetEnabled(middle, true);
    w.SetEnabled(middle, false); // nothing left to drop
    EXPECT_TRUE(exits().empty());
    w.SetEnabled(middle, true);
    w.Step(0.02f);
    // The middle box was made first, so its pairs come first.
    EXPECT_EQ(Describe(w), (Lines{"Enter C 1/0", "Stay C 1/0", "Enter T 2/0", "Stay T 2/0"}));
}

} // namespace

// A figure's bones share a group: they never meet each other (solid or trigger, dynamic or
// kinematic), nor its walking capsule, yet meet everything else; a group set on bodies already
// touching drops their pairs with one exit, and clearing it brings them back.
TEST(PhysicsEvents, BodiesOfOneGroupNeverMeetEachOther) {
    struct Row {
        const char* what;
        uint64_t lower, upper; // groups of the resting and the falling box
        float restsAt;         // the falling box's height at the end
    };
    const Row rows[] = {{"one group: falls through onto the floor", 7, 7, 0.25f},
                        {"two groups: lands on the lower box", 7, 8, 0.75f},
                        {"no group: lands on the lower box", 0, 0, 0.75f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PhysicsWorld w;
        AddFloor(w);
        BodyId lower = AddBoxBody(w, {0, 0.25f, 0}, {0.25f, 0.25f, 0.25f});
        BodyId upper = AddBoxBody(w, {0, 1.5f, 0}, {0.25f, 0.25f, 0.25f});
        w.SetBodyGroup(lower, r.lower);
        w.SetBodyGroup(upper, r.upper);
        for (int i = 0; i < 100; ++i) {
            w.Step(0.02f);
        }
        EXPECT_NEAR(w.BodyPosition(upper).y, r.restsAt, 0.03f);
    }

    // A kinematic bone's trigger around a dynamic bone of the same figure, both resting.
    PhysicsWorld w;
    AddFloor(w);
    BodyDesc kd;
    kd.kinematic = true;
    kd.position = {0, 0.6f, 0}; // clear of the floor
    BodyId bone = w.CreateBody(kd);
    ColliderDesc zone = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    zone.body = bone;
    zone.trigger = true;
    zone.user = 2;
    w.CreateCollider(zone);
    ColliderId otherBox = 0;
    BodyId other = AddBoxBody(w, {0, 0.25f, 0}, {0.25f, 0.25f, 0.25f}, 1.0f, &otherBox);
    w.SetNeverSleep(other, true);
    w.Step(0.02f);
    auto triggerPhases = [&] {
        Lines out;
        for (const ContactEvent& e : w.Events()) {
            if (e.trigger && (e.colliderA == otherBox || e.colliderB == otherBox)) {
                out.push_back(e.phase == ContactPhase::Enter  ? "Enter"
                              : e.phase == ContactPhase::Stay ? "Stay"
                                                              : "Exit");
            }
        }
        return out;
    };
    EXPECT_EQ(triggerPhases(), (Lines{"Enter"}));
    w.SetBodyGroup(bone, 3);
    w.SetBodyGroup(other, 3);
    w.Step(0.02f);
    EXPECT_EQ(triggerPhases(), (Lines{"Exit"}));
    w.Step(0.02f);
    EXPECT_TRUE(triggerPhases().empty());
    w.SetBodyGroup(other, 0);
    w.Step(0.02f);
    EXPECT_EQ(triggerPhases(), (Lines{"Enter"}));

    // The walking capsule of the figure passes its own bone's trigger unseen, a stranger's not.
    for (uint64_t moverGroup : {uint64_t{3}, uint64_t{4}}) {
        MoverDesc md;
        md.position = {-3, 1.2f, 0.7f}; // beside the box, through the trigger's edge
        md.radius = 0.3f;
        md.height = 1.8f;
        md.group = moverGroup;
        MoverId m = w.CreateMover(md);
        w.Step(0.02f);
        w.Move(m, {6, -0.05f, 0}, 0.02f); // right through the bone's trigger
        w.Step(0.02f);
        int seen = 0;
        for (const ContactEvent& e : w.Events()) {
            seen += e.trigger && (e.moverA == m || e.moverB == m);
        }
        EXPECT_EQ(seen, moverGroup == 3 ? 0 : 2) << "mover group " << moverGroup;
        w.DestroyMover(m);
    }
}
