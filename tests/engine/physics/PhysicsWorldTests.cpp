// Bodies: force modes, gravity, drag, kinematic moves, freezing, explosion force, joints, refusals.

#include "tests/engine/physics/PhysicsTestWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dz;
using namespace dz::test;

namespace {

constexpr float kStep = 0.02f;

struct Floating : ::testing::Test {
    PhysicsWorld w;
    BodyId body = 0;
    void SetUp() override {
        w.SetGravity({0, 0, 0});
        body = AddBoxBody(w, {0, 10, 0}, {0.5f, 0.5f, 0.5f}, 2.0f);
        w.SetAngularDrag(body, 0.0f);
    }
};

TEST_F(Floating, ForceModes) {
    struct Case {
        ForceMode mode;
        float before; // velocity right after the call
        float after;  // after one step
    } cases[] = {
        {ForceMode::Force, 0.0f, 10.0f / 2.0f * kStep},
        {ForceMode::Acceleration, 0.0f, 10.0f * kStep},
        {ForceMode::Impulse, 5.0f, 5.0f},
        {ForceMode::VelocityChange, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        w.SetVelocity(body, {0, 0, 0});
        w.AddForce(body, {10, 0, 0}, c.mode);
        EXPECT_NEAR(w.Velocity(body).x, c.before, 1e-5f) << static_cast<int>(c.mode);
        w.Step(kStep);
        EXPECT_NEAR(w.Velocity(body).x, c.after, 1e-4f) << static_cast<int>(c.mode);
        w.Step(kStep); // a continuous force is applied once, not again
        EXPECT_NEAR(w.Velocity(body).x, c.after, 1e-4f) << static_cast<int>(c.mode);
    }
    // In the body's own axes.
    w.SetVelocity(body, {0, 0, 0});
    w.SetBodyPose(body, w.BodyPosition(body), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    w.AddRelativeForce(body, {0, 0, 4}, ForceMode::VelocityChange);
    EXPECT_NEAR(w.Velocity(body).x, 4.0f, 1e-4f); // forward turned 90 degrees about up is right
}

TEST_F(Floating, ForceAtAPointSpinsAndTorqueModes) {
    w.AddForceAtPosition(body, {0, 0, 10}, w.BodyPosition(body) + glm::vec3(0.5f, 0, 0), ForceMode::Impulse);
    EXPECT_NEAR(w.Velocity(body).z, 5.0f, 1e-4f);
    EXPECT_LT(w.AngularVelocity(body).y, -0.1f); // pushing +z at +x turns it about -y
    w.SetAngularVelocity(body, {0, 0, 0});
    w.AddTorque(body, {0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(w.AngularVelocity(body).y, 2.0f, 1e-4f);
}

TEST(PhysicsBodies, GravityDragKinematicAndFreeze) {
    PhysicsWorld w;
    EXPECT_NEAR(w.Gravity().y, -9.81f, 1e-5f);
    BodyId a = AddBoxBody(w, {0, 10, 0}, {0.5f, 0.5f, 0.5f});
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).y, -9.81f * kStep, 1e-4f);
    w.SetUseGravity(a, false);
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).y, -9.81f * kStep, 1e-4f);
    w.SetUseGravity(a, true);
    w.SetGravity({0, -20, 0}); // settable at run time
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).y, -9.81f * kStep - 20 * kStep, 1e-3f);

    // A drag of 50 at a 0.02 s step holds a body still.
    w.SetDrag(a, 50.0f);
    w.SetVelocity(a, {3, 0, 0});
    w.SetUseGravity(a, false);
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).x, 0.0f, 1e-5f);
    w.SetDrag(a, 1.0f);
    w.SetVelocity(a, {3, 0, 0});
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).x, 3.0f * (1 - 1.0f * kStep), 1e-4f);

    // Kinematic: no gravity, moved by MovePosition, reaches it at the step.
    w.SetKinematic(a, true);
    glm::vec3 p = w.BodyPosition(a);
    w.Step(kStep);
    EXPECT_EQ(w.BodyPosition(a), p);
    w.MovePosition(a, p + glm::vec3(1, 0, 0));
    EXPECT_EQ(w.BodyPosition(a), p);
    w.Step(kStep);
    EXPECT_NEAR(w.BodyPosition(a).x, p.x + 1, 1e-5f);
    w.MoveRotation(a, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    w.Step(kStep);
    EXPECT_NEAR(glm::angle(w.BodyRotation(a)), glm::radians(30.0f), 1e-4f);
    // Made dynamic again with a hand-over velocity (ragdolls).
    w.SetKinematic(a, false);
    w.SetDrag(a, 0);
    w.SetUseGravity(a, true);
    w.SetVelocity(a, {0, 5, 0});
    w.Step(kStep);
    EXPECT_NEAR(w.Velocity(a).y, 5 - 20 * kStep, 1e-3f);

    // Frozen rotation ignores an off-centre push's spin.
    BodyId b = AddBoxBody(w, {10, 10, 0}, {0.5f, 0.5f, 0.5f});
    w.SetFreezeRotation(b, true, true, true);
    w.AddForceAtPosition(b, {0, 0, 10}, w.BodyPosition(b) + glm::vec3(0.5f, 0.3f, 0), ForceMode::Impulse);
    w.Step(kStep);
    EXPECT_EQ(w.AngularVelocity(b), glm::vec3(0.0f));
    EXPECT_NEAR(w.Velocity(b).z, 10.0f, 1e-3f);
}

// A kinematic body already touching the floor meets it at once when made dynamic (the pair the
// filter refused while both were unmoved), and leaves it when made kinematic again; a trigger on
// a body made solid in place is part of the body's shape from that step on.
TEST(PhysicsBodies, SwitchesInPlaceFindAndDropTheFloor) {
    PhysicsWorld w;
    ColliderDesc floor = Box({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.user = 1;
    w.CreateCollider(floor);
    BodyDesc bd;
    bd.position = {0, 0.49f, 0};
    bd.kinematic = true;
    BodyId a = w.CreateBody(bd);
    ColliderDesc c = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    c.body = a;
    c.user = 2;
    c.trigger = true;
    ColliderId box = w.CreateCollider(c);
    auto solidContacts = [&] {
        int n = 0;
        for (const ContactEvent& e : w.Events()) {
            n += !e.trigger && e.phase != ContactPhase::Exit;
        }
        return n;
    };
    for (int i = 0; i < 5; ++i) {
        w.Step(kStep);
    }
    EXPECT_EQ(solidContacts(), 0);
    w.SetTrigger(box, false);
    w.Step(kStep);
    EXPECT_EQ(solidContacts(), 0); // kinematic against static: nothing to do
    w.SetKinematic(a, false);
    w.Step(kStep);
    EXPECT_EQ(solidContacts(), 1);
    for (int i = 0; i < 30; ++i) {
        w.Step(kStep);
    }
    EXPECT_NEAR(w.BodyPosition(a).y, 0.5f, 0.02f); // resting on it, not sinking through
    w.SetKinematic(a, true);
    w.Step(kStep);
    EXPECT_EQ(solidContacts(), 0);
    w.SetKinematic(a, false);
    w.Step(kStep);
    EXPECT_EQ(solidContacts(), 1);
}

TEST(PhysicsBodies, CentreOfMassCompoundAndSleeping) {
    PhysicsWorld w;
    AddFloor(w);
    BodyDesc bd;
    bd.position = {0, 2, 0};
    BodyId b = w.CreateBody(bd);
    ColliderDesc c1 = Box({-1, 0, 0}, {0.5f, 0.5f, 0.5f});
    c1.body = b;
    ColliderDesc c2 = Box({1, 0, 0}, {0.5f, 0.5f, 0.5f});
    c2.body = b;
    w.CreateCollider(c1);
    w.CreateCollider(c2);
    EXPECT_NEAR(glm::length(w.CenterOfMass(b)), 0.0f, 1e-5f);
    w.SetCenterOfMass(b, {1, 0, 0});
    EXPECT_NEAR(w.WorldCenterOfMass(b).x, 1.0f, 1e-5f);
    EXPECT_NEAR(w.BodyPosition(b).x, 0.0f, 1e-5f); // the origin stays where it was
    for (int i = 0; i < 400 && !w.IsSleeping(b); ++i) {
        w.Step(kStep);
    }
    EXPECT_TRUE(w.IsSleeping(b)); // came to rest on the floor on its two boxes
    EXPECT_NEAR(w.BodyPosition(b).y, 0.5f, 0.05f);
    w.WakeUp(b);
    EXPECT_FALSE(w.IsSleeping(b));
}

TEST(PhysicsBodies, ExplosionForceDirectionAndFalloff) {
    PhysicsWorld w;
    w.SetGravity({0, 0, 0});
    struct Case {
        glm::vec3 bodyPos;
        float radius, upwards;
        float expectSpeed; // impulse 100 on a 1 kg body
        glm::vec3 expectDir;
    } cases[] = {
        {{3, 0, 0}, 10, 0, 100 * (1 - 2.5f / 10), {1, 0, 0}}, // nearest point at x = 2.5
        {{0, 0, -5.5f}, 10, 0, 100 * (1 - 5.0f / 10), {0, 0, -1}},
        {{11, 0, 0}, 10, 0, 0, {0, 0, 0}},               // nearest point 10.5 > R
        {{3, 0, 0}, 0, 0, 100, {1, 0, 0}},               // radius 0: full force
        {{3, 0, 0}, 10, 2.5f, 0, {0.7071f, 0.7071f, 0}}, // lowered centre tilts it up
    };
    for (const Case& c : cases) {
        BodyId b = AddBoxBody(w, c.bodyPos, {0.5f, 0.5f, 0.5f}, 1.0f);
        w.AddExplosionForce(b, 100.0f, {0, 0, 0}, c.radius, c.upwards, ForceMode::Impulse);
        glm::vec3 v = w.Velocity(b);
        if (c.expectSpeed > 0) {
            EXPECT_NEAR(glm::length(v), c.expectSpeed, 0.05f);
            EXPECT_NEAR(glm::dot(glm::normalize(v), c.expectDir), 1.0f, 1e-3f);
        } else if (c.upwards > 0) {
            // Direction from (0,-2.5,0) to the nearest point (2.5,0,0): 45 degrees up.
            EXPECT_NEAR(glm::dot(glm::normalize(v), c.expectDir), 1.0f, 1e-3f);
            EXPECT_NEAR(glm::length(v), 75.0f, 0.05f);
        } else {
            EXPECT_EQ(v, glm::vec3(0.0f));
        }
        w.DestroyBody(b);
    }
}

TEST(PhysicsBodies, JointsHoldBodiesTogether) {
    PhysicsWorld w;
    BodyId a = AddBoxBody(w, {0, 5, 0}, {0.2f, 0.2f, 0.2f});
    BodyId b = AddBoxBody(w, {0, 4, 0}, {0.2f, 0.2f, 0.2f});
    BodyId c = AddBoxBody(w, {0, 3, 0}, {0.2f, 0.2f, 0.2f});
    ASSERT_NE(w.CreateHingeJoint(a, 0, {0, 5, 0}, {1, 0, 0}), 0u); // a hangs from the world
    ASSERT_NE(w.CreateConeTwistJoint(b, a, {0, 4.5f, 0}, {0, 1, 0}, 30, 30, 10), 0u);
    JointId f = w.CreateFixedJoint(c, b);
    ASSERT_NE(f, 0u);
    for (int i = 0; i < 100; ++i) {
        w.Step(kStep);
    }
    EXPECT_NEAR(w.BodyPosition(a).y, 5.0f, 0.05f);
    EXPECT_NEAR(glm::distance(w.BodyPosition(a), w.BodyPosition(b)), 1.0f, 0.05f);
    EXPECT_NEAR(glm::distance(w.BodyPosition(b), w.BodyPosition(c)), 1.0f, 0.05f);
    w.DestroyJoint(f);
    for (int i = 0; i < 50; ++i) {
        w.Step(kStep);
    }
    EXPECT_LT(w.BodyPosition(c).y, 0.0f);
    EXPECT_FALSE(w.IsJoint(f));
}

TEST(PhysicsBodies, BadValuesAreRefusedAndNeverReachBullet) {
    PhysicsWorld w;
    BodyId a = AddBoxBody(w, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"nan velocity",
         [&] {
             w.SetVelocity(a, {NAN, 0, 0});
         }},
        {"inf force",
         [&] {
             w.AddForce(a, {0, INFINITY, 0});
         }},
        {"nan torque",
         [&] {
             w.AddTorque(a, {0, NAN, 0});
         }},
        {"inf position",
         [&] {
             w.SetBodyPose(a, {INFINITY, 0, 0}, glm::quat(1, 0, 0, 0));
         }},
        {"zero rotation",
         [&] {
             w.SetBodyPose(a, {0, 0, 0}, glm::quat(0, 0, 0, 0));
         }},
        {"negative mass", [&] { w.SetMass(a, -1.0f); }},
        {"nan gravity",
         [&] {
             w.SetGravity({0, NAN, 0});
         }},
        {"zero box",
         [&] {
             EXPECT_EQ(w.CreateCollider(Box({0, 0, 0}, {0, 1, 1})), 0u);
         }},
        {"negative sphere",
         [&] {
             EXPECT_EQ(w.CreateCollider(Sphere({0, 0, 0}, -1)), 0u);
         }},
        {"nan collider position",
         [&] {
             EXPECT_EQ(w.CreateCollider(Sphere({NAN, 0, 0}, 1)), 0u);
         }},
        {"zero-mass body",
         [&] {
             BodyDesc d;
             d.mass = 0;
             EXPECT_EQ(w.CreateBody(d), 0u);
         }},
        {"nan step", [&] { w.Step(NAN); }},
        {"nan explosion",
         [&] {
             w.AddExplosionForce(a, NAN, {0, 0, 0}, 5);
         }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        c.call();
        ++expected;
        EXPECT_EQ(log.Count(LogLevel::Warning), expected) << c.name;
    }
    w.Step(kStep);
    glm::vec3 p = w.BodyPosition(a);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_FLOAT_EQ(w.Mass(a), 1.0f);
    EXPECT_NEAR(w.Gravity().y, -9.81f, 1e-5f);
}

} // namespace
