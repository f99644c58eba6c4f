// The character mover against hand-built geometry: flags, steps, slopes, thin walls, resizing.

#include "tests/engine/physics/PhysicsTestWorld.h"

#include "engine/core/Log.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace dz;
using namespace dz::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct MoverWorld : ::testing::Test {
    PhysicsWorld w;
    MoverId mover = 0;

    // A default mover (height 2, radius 0.5) standing on the floor at x, z.
    MoverId Spawn(float x = 0.0f, float z = 0.0f, float floorTop = 0.0f) {
        MoverDesc d;
        d.position = {x, floorTop + 1.0f + d.skinWidth + 0.001f, z};
        mover = w.CreateMover(d);
        w.Move(mover, {0, -0.05f, 0}, kDt); // settle and ground
        return mover;
    }
    glm::vec3 Pos() const { return w.MoverPosition(mover); }
    // Walks for `frames` frames at `speed` along dir with the small downward push a player uses.
    void Walk(const glm::vec3& dir, float speed, int frames, float dt = kDt) {
        for (int i = 0; i < frames; ++i) {
            glm::vec3 v = glm::normalize(dir) * speed;
            v.y = -0.75f * speed;
            w.Move(mover, v * dt, dt);
        }
    }
};

TEST_F(MoverWorld, DefaultsMatchTheEngineRules) {
    MoverDesc d;
    EXPECT_FLOAT_EQ(d.height, 2.0f);
    EXPECT_FLOAT_EQ(d.radius, 0.5f);
    EXPECT_FLOAT_EQ(d.slopeLimit, 45.0f);
    EXPECT_FLOAT_EQ(d.stepOffset, 0.3f);
    EXPECT_FLOAT_EQ(d.skinWidth, 0.08f);
    EXPECT_FLOAT_EQ(d.minMoveDistance, 0.001f);
}

TEST_F(MoverWorld, FlagsAgainstFloorWallCeilingAndCorner) {
    AddFloor(w);
    w.CreateCollider(Box({3, 2, 0}, {0.5f, 2, 5})); // wall at x = 2.5
    w.CreateCollider(Box({0, 2, 3}, {5, 2, 0.5f})); // wall at z = 2.5 (corner with the first)
    w.CreateCollider(
        Box({-4, 2.6f, 0}, {1.5f, 0.2f, 1})); // low ceiling, bottom at 2.4, over x in [-5.5, -2.5]
    Spawn();
    EXPECT_EQ(w.MoverFlagsOf(mover), kMoverBelow);
    EXPECT_TRUE(w.IsGrounded(mover));

    // Falling onto the floor from the air: below only when it lands.
    w.SetMoverPosition(mover, {0, 3, 0});
    EXPECT_EQ(w.Move(mover, {0, -0.5f, 0}, kDt), kMoverNone);
    EXPECT_FALSE(w.IsGrounded(mover));
    for (int i = 0; i < 10; ++i) {
        w.Move(mover, {0, -0.5f, 0}, kDt);
    }
    EXPECT_TRUE(w.IsGrounded(mover));
    EXPECT_NEAR(Pos().y, 1.0f + 0.08f, 0.01f);

    // Into the wall: sides and below; it stops a skin width short.
    uint8_t f = w.Move(mover, {5, -0.05f, 0}, kDt);
    EXPECT_EQ(f, kMoverSides | kMoverBelow);
    EXPECT_NEAR(Pos().x, 2.5f - 0.5f - 0.08f, 0.01f);

    // Diagonally into the corner: it stays in it, no creeping along either wall.
    w.Move(mover, {0, -0.05f, 5}, kDt);
    glm::vec3 corner = Pos();
    EXPECT_NEAR(corner.z, 2.5f - 0.58f, 0.01f);
    for (int i = 0; i < 30; ++i) {
        f = w.Move(mover, glm::vec3(1, -0.1f, 1) * 0.2f, kDt);
    }
    EXPECT_EQ(f & kMoverSides, kMoverSides);
    EXPECT_NEAR(Pos().x, corner.x, 1e-3f);
    EXPECT_NEAR(Pos().z, corner.z, 1e-3f);

    // Jumping under the low ceiling: above, and it stops below it.
    w.SetMoverPosition(mover, {-4, 1.1f, 0});
    w.Move(mover, {0, -0.05f, 0}, kDt);
    f = w.Move(mover, {0, 1.0f, 0}, kDt);
    EXPECT_EQ(f, kMoverAbove);
    EXPECT_NEAR(Pos().y + 1.0f, 2.4f - 0.08f, 0.01f);
}

TEST_F(MoverWorld, ClimbsStepsUpToTheStepOffsetOnly) {
    struct Case {
        float height;
        bool climbs;
    } cases[] = {{0.1f, true}, {0.25f, true}, {0.29f, true}, {0.31f, false}, {0.4f, false}, {0.8f, false}};
    for (const Case& c : cases) {
        PhysicsWorld world;
        AddFloor(world);
        world.CreateCollider(Box({0, c.height * 0.5f, 12}, {2, c.height * 0.5f, 10})); // step face at z = 2
        MoverDesc d;
        d.position = {0, 1.09f, 0};
        MoverId m = world.CreateMover(d);
        world.Move(m, {0, -0.05f, 0}, kDt);
        for (int i = 0; i < 90; ++i) {
            world.Move(m, glm::vec3(0, -3, 4) * kDt, kDt);
        }
        glm::vec3 p = world.MoverPosition(m);
        if (c.climbs) {
            EXPECT_GT(p.z, 2.5f) << "step " << c.height;
            EXPECT_NEAR(p.y, c.height + 1.08f, 0.02f) << "step " << c.height;
        } else {
            EXPECT_LT(p.z, 2.0f) << "step " << c.height;
            EXPECT_NEAR(p.y, 1.08f, 0.02f) << "step " << c.height;
        }
        EXPECT_TRUE(world.IsGrounded(m)) << "step " << c.height;
    }
}

// A ramp rising along +z at `degrees`, its top surface passing through (0, 0, 2).
ColliderId AddRamp(PhysicsWorld& w, float degrees) {
    float a = glm::radians(degrees);
    glm::quat q = glm::angleAxis(-a, glm::vec3(1, 0, 0)); // tilts +z upward
    glm::vec3 up = q * glm::vec3(0, 1, 0);
    glm::vec3 along = q * glm::vec3(0, 0, 1);
    glm::vec3 surface = glm::vec3(0, 0, 2) + along * 10.0f;
    return w.CreateCollider(Box(surface - up * 0.5f, {3, 0.5f, 10}, q));
}

TEST_F(MoverWorld, SlopesAtTheLimitPlusMinusOneDegree) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{20, true}, {44, true}, {46, false}, {60, false}};
    for (const Case& c : cases) {
        PhysicsWorld world;
        AddFloor(world);
        AddRamp(world, c.degrees);
        MoverDesc d;
        d.position = {0, 1.09f, 0};
        MoverId m = world.CreateMover(d);
        world.Move(m, {0, -0.05f, 0}, kDt);
        for (int i = 0; i < 120; ++i) {
            world.Move(m, glm::vec3(0, -3, 4) * kDt, kDt);
        }
        glm::vec3 p = world.MoverPosition(m);
        if (c.climbs) {
            EXPECT_GT(p.y, 1.08f + 2.0f) << c.degrees << " degrees";
        } else {
            EXPECT_LT(p.y, 1.08f + 0.35f) << c.degrees << " degrees";
        }
    }
}

TEST_F(MoverWorld, StandsStillOnASlopeWithinTheLimitAndStaysGluedGoingDown) {
    AddFloor(w, -20.0f);
    AddRamp(w, 30.0f);
    // Stand on the ramp half way up.
    float a = glm::radians(30.0f);
    float z = 2.0f + 4.0f;
    float surface = (z - 2.0f) * std::tan(a);
    MoverDesc d;
    d.position = {0, surface + 1.3f, z};
    mover = w.CreateMover(d);
    for (int i = 0; i < 20; ++i) {
        w.Move(mover, {0, -3 * kDt, 0}, kDt);
    }
    ASSERT_TRUE(w.IsGrounded(mover));
    glm::vec3 rest = Pos();
    for (int i = 0; i < 120; ++i) {
        w.Move(mover, {0, -3 * kDt, 0}, kDt);
        EXPECT_TRUE(w.IsGrounded(mover));
    }
    EXPECT_NEAR(Pos().x, rest.x, 1e-4f);
    EXPECT_NEAR(Pos().y, rest.y, 1e-4f);
    EXPECT_NEAR(Pos().z, rest.z, 1e-4f);

    // Down the slope at walking speed with the push: grounded every frame.
    for (int i = 0; i < 40; ++i) {
        w.Move(mover, glm::vec3(0, -3, -4) * kDt, kDt);
        EXPECT_TRUE(w.IsGrounded(mover)) << "frame " << i;
    }
    EXPECT_LT(Pos().z, rest.z - 2.0f);
}

TEST_F(MoverWorld, NoTunnellingThroughAThinWall) {
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f}) {
        PhysicsWorld world;
        AddFloor(world);
        world.CreateCollider(Box({0, 1.5f, 5}, {3, 1.5f, 0.05f})); // 0.1 thick at z = 5
        MoverDesc d;
        d.position = {0, 1.09f, 0};
        MoverId m = world.CreateMover(d);
        for (int i = 0; i < 60; ++i) {
            world.Move(m, glm::vec3(0, -1, 60) * dt, dt);
            ASSERT_LT(world.MoverPosition(m).z, 4.95f - 0.5f + 1e-3f) << "dt " << dt;
        }
        EXPECT_NEAR(world.MoverPosition(m).z, 4.95f - 0.58f, 0.01f);
    }
}

TEST_F(MoverWorld, ResizeUnderALowCeilingIsPushedOutOnTheNextMove) {
    AddFloor(w);
    w.CreateCollider(Box({0, 2.23f, 0}, {3, 0.2f, 3})); // ceiling bottom at 2.03
    // Crouched (height 1.4, centre 0.3 below the standing one): fits under the ceiling.
    MoverDesc crouched;
    crouched.height = 1.4f;
    crouched.position = {0, 0.7f + 0.081f, 0};
    mover = w.CreateMover(crouched);
    w.Move(mover, {0, -0.05f, 0}, kDt);
    EXPECT_TRUE(w.IsGrounded(mover));
    // Stand up under it: the capsule's top (2.08) now reaches into the ceiling; the next move
    // pushes it out downward into the skin gap left above the floor.
    w.SetMoverShape(mover, 0.5f, 2.0f);
    w.SetMoverPosition(mover, Pos() + glm::vec3(0, 0.3f, 0));
    EXPECT_GT(Pos().y + 1.0f, 2.03f);
    w.Move(mover, {0.1f, -0.05f, 0}, kDt);
    glm::vec3 q = Pos();
    EXPECT_LE(q.y + 1.0f, 2.03f + 1e-3f);
    EXPECT_GE(q.y - 1.0f, -1e-3f);
    EXPECT_NEAR(q.x, 0.1f, 1e-3f);

    // Growing the radius beside a wall pushes it sideways clear of the wall.
    PhysicsWorld world;
    AddFloor(world);
    world.CreateCollider(Box({2, 2, 0}, {0.5f, 2, 3})); // wall face at x = 1.5
    MoverDesc d;
    d.position = {0.9f, 1.09f, 0};
    MoverId m = world.CreateMover(d);
    world.SetMoverShape(m, 0.8f, 2.0f); // now reaches x = 1.7
    world.Move(m, {0, -0.05f, 0}, kDt);
    EXPECT_LE(world.MoverPosition(m).x + 0.8f, 1.5f + 1e-3f);
    std::vector<QueryHit> hits;
    EXPECT_EQ(world.OverlapCapsule(world.MoverPosition(m) + glm::vec3(0, 0.2f, 0),
                                   world.MoverPosition(m) - glm::vec3(0, 0.2f, 0), 0.79f, hits),
              1); // only the mover's own capsule
}

TEST_F(MoverWorld, ZeroMoveKeepsPlaceReadsZeroVelocityAndRefreshesFlags) {
    AddFloor(w);
    Spawn();
    w.Move(mover, {0.1f, -0.05f, 0}, kDt);
    EXPECT_GT(glm::length(w.MoverVelocity(mover)), 1.0f);
    glm::vec3 p = Pos();
    EXPECT_EQ(w.Move(mover, {0, 0, 0}, kDt), kMoverBelow);
    EXPECT_EQ(Pos(), p);
    EXPECT_EQ(w.MoverVelocity(mover), glm::vec3(0.0f));
    EXPECT_EQ(w.Move(mover, {1, 0, 0}, 0.0f), kMoverBelow); // zero frame time
    EXPECT_EQ(Pos(), p);
    EXPECT_EQ(w.Move(mover, {0.0005f, 0, 0}, kDt), kMoverBelow); // below the minimum distance
    EXPECT_EQ(Pos(), p);
    // Lifted off the ground (teleported), a zero move reports nothing below.
    w.SetMoverPosition(mover, p + glm::vec3(0, 2, 0));
    EXPECT_EQ(w.Move(mover, {0, 0, 0}, kDt), kMoverNone);
    EXPECT_FALSE(w.IsGrounded(mover));
}

TEST_F(MoverWorld, VelocityIsDisplacementOverFrameTime) {
    AddFloor(w);
    Spawn();
    w.Move(mover, glm::vec3(0.1f, -0.05f, 0.05f), 0.02f);
    glm::vec3 v = w.MoverVelocity(mover);
    EXPECT_NEAR(v.x, 5.0f, 1e-3f);
    EXPECT_NEAR(v.z, 2.5f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 0.1f);
}

// Movers of one size share their capsule shape: resizing or removing one must leave the others
// (and a mover made later at the first size) as they were.
TEST_F(MoverWorld, ResizingOneOfSeveralSameSizedMoversResizesOnlyIt) {
    MoverDesc d;
    std::vector<MoverId> ids;
    for (float x : {0.0f, 5.0f}) {
        d.position = {x, 5, 0};
        ids.push_back(w.CreateMover(d));
    }
    w.SetMoverShape(ids[0], 0.8f, 2.0f);
    d.position = {10, 5, 0};
    ids.push_back(w.CreateMover(d));
    // A small probe 0.7 m beside each centre: inside a 0.8 m capsule, outside a 0.5 m one.
    const auto reached = [&](MoverId id) {
        std::vector<QueryHit> hits;
        w.OverlapSphere(w.MoverPosition(id) + glm::vec3(0.7f, 0, 0), 0.05f, hits);
        return hits.size() == 1 && hits[0].mover == id;
    };
    EXPECT_TRUE(reached(ids[0]));
    EXPECT_FALSE(reached(ids[1]));
    EXPECT_FALSE(reached(ids[2]));
    w.SetMoverShape(ids[0], 0.5f, 2.0f);
    w.SetMoverShape(ids[1], 0.8f, 2.0f);
    w.DestroyMover(ids[0]);
    EXPECT_TRUE(reached(ids[1]));
    EXPECT_FALSE(reached(ids[2]));
}

TEST_F(MoverWorld, HitCallsOncePerColliderWithMoveData) {
    ColliderId floor = AddFloor(w);
    ColliderDesc wall = Box({0, 2, 2}, {3, 2, 0.5f});
    wall.user = 77;
    ColliderId wallId = w.CreateCollider(wall);
    Spawn();
    w.Move(mover, glm::vec3(0, -0.1f, 2.0f), kDt);
    const auto& hits = w.LastMoveHits(mover);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, wallId); // met sideways before the down pass
    EXPECT_EQ(hits[0].user, 77u);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hits[0].point.z, 1.5f, 0.01f);
    EXPECT_NEAR(hits[0].moveLength, 1.5f - 0.58f, 0.02f);
    EXPECT_NEAR(glm::length(hits[0].moveDirection), 1.0f, 1e-5f);
    EXPECT_EQ(hits[1].collider, floor);
    EXPECT_GT(hits[1].normal.y, 0.99f);

    // Not keeping the hits changes nothing else about the move.
    const uint8_t flags = w.MoverFlagsOf(mover);
    const glm::vec3 end = Pos();
    w.SetMoverPosition(mover, {0, 1.081f, 0});
    w.Move(mover, {0, -0.05f, 0}, kDt);
    w.Move(mover, glm::vec3(0, -0.1f, 2.0f), kDt, false);
    EXPECT_TRUE(w.LastMoveHits(mover).empty());
    EXPECT_EQ(w.MoverFlagsOf(mover), flags);
    EXPECT_NEAR(glm::distance(Pos(), end), 0.0f, 1e-5f);
}

TEST_F(MoverWorld, DisabledMoverNeitherMovesNorCollides) {
    AddFloor(w);
    Spawn();
    glm::vec3 p = Pos();
    w.SetMoverEnabled(mover, false);
    EXPECT_EQ(w.Move(mover, {1, 0, 0}, kDt), kMoverNone);
    EXPECT_EQ(Pos(), p);
    EXPECT_FALSE(w.Raycast(p + glm::vec3(-3, 0, 0), {1, 0, 0}, 5.0f, nullptr));
    w.SetMoverEnabled(mover, true);
    QueryHit hit;
    ASSERT_TRUE(w.Raycast(p + glm::vec3(-3, 0, 0), {1, 0, 0}, 5.0f, &hit));
    EXPECT_EQ(hit.mover, mover);
}

TEST_F(MoverWorld, IsNotPushedByBodiesAndStopsAtThem) {
    AddFloor(w);
    Spawn();
    glm::vec3 p = Pos();
    ColliderId boxCollider = 0;
    BodyId box = AddBoxBody(w, p + glm::vec3(0, 0, 1.2f), {0.5f, 0.5f, 0.5f}, 1.0f, &boxCollider);
    w.SetVelocity(box, {0, 0, -5});
    for (int i = 0; i < 30; ++i) {
        w.Step(0.02f);
        w.Move(mover, {0, -0.05f, 0}, 0.02f);
    }
    EXPECT_NEAR(Pos().x, p.x, 1e-3f);
    EXPECT_NEAR(Pos().z, p.z, 1e-3f);
    w.Move(mover, {0, -0.05f, 1.0f}, 0.02f);
    EXPECT_LT(Pos().z, w.BodyPosition(box).z - 0.5f);
    bool touched = false;
    for (const MoverHitInfo& h : w.LastMoveHits(mover)) {
        touched |= h.collider == boxCollider && h.body == box;
    }
    EXPECT_TRUE(touched);
}

TEST_F(MoverWorld, EntersTriggersEvenThinOnesPassedInOneMove) {
    AddFloor(w);
    ColliderDesc thin = Box({0, 1, 3}, {2, 1, 0.02f});
    thin.trigger = true;
    ColliderId gate = w.CreateCollider(thin);
    ColliderDesc room = Box({0, 1, 10}, {2, 1, 2});
    room.trigger = true;
    ColliderId zone = w.CreateCollider(room);
    Spawn();
    w.Move(mover, {0, -0.05f, 6.0f}, kDt); // through the gate in one move, not into the zone
    w.Step(0.02f);
    std::vector<std::pair<ContactPhase, ColliderId>> seen;
    for (const ContactEvent& e : w.Events()) {
        EXPECT_TRUE(e.trigger);
        EXPECT_TRUE(e.moverA == mover || e.moverB == mover);
        seen.push_back({e.phase, e.colliderA ? e.colliderA : e.colliderB});
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(ContactPhase::Enter, gate));
    EXPECT_EQ(seen[1], std::make_pair(ContactPhase::Exit, gate));

    w.Move(mover, {0, -0.05f, 3.0f}, kDt); // into the zone
    w.Step(0.02f);
    ASSERT_EQ(w.Events().size(), 1u);
    EXPECT_EQ(w.Events()[0].phase, ContactPhase::Enter);
    w.Step(0.02f);
    ASSERT_EQ(w.Events().size(), 1u);
    EXPECT_EQ(w.Events()[0].phase, ContactPhase::Stay);
    w.SetMoverEnabled(mover, false); // switched off inside: one exit
    w.Step(0.02f);
    ASSERT_EQ(w.Events().size(), 1u);
    EXPECT_EQ(w.Events()[0].phase, ContactPhase::Exit);
    EXPECT_EQ(w.Events()[0].colliderA ? w.Events()[0].colliderA : w.Events()[0].colliderB, zone);
    w.Step(0.02f);
    EXPECT_TRUE(w.Events().empty());
}

TEST_F(MoverWorld, BadValuesAreRefusedWithOneLine) {
    AddFloor(w);
    Spawn();
    glm::vec3 p = Pos();
    LogCapture log;
    w.Move(mover, {NAN, 0, 0}, kDt);
    EXPECT_EQ(Pos(), p);
    w.Move(mover, {1, 0, 0}, INFINITY);
    EXPECT_EQ(Pos(), p);
    w.SetMoverShape(mover, -1.0f, 2.0f);
    EXPECT_FLOAT_EQ(w.MoverSettings(mover).radius, 0.5f);
    w.SetMoverPosition(mover, {0, INFINITY, 0});
    EXPECT_EQ(Pos(), p);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
}

} // namespace

#include "engine/physics/PhysicsInternal.h"

#include <random>

namespace {

// The exact capsule-against-capsule sweep agrees with Bullet's general one.
TEST(MoverSweeps, UprightCapsulesMatchBulletsSweep) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    btCapsuleShape moving(0.48f, 1.0f), still(0.4f, 1.0f);
    btCollisionObject other;
    other.setCollisionShape(&still);
    int hits = 0, compared = 0;
    for (int i = 0; i < 400; ++i) {
        btVector3 from(u(rng), u(rng), u(rng)), to(u(rng) * 2, u(rng), u(rng) * 2);
        btVector3 cb(0, 0, 0);
        other.setWorldTransform(btTransform(btQuaternion::getIdentity(), cb));
        float f;
        btVector3 n, p;
        bool ours = SweepUprightCapsules(from, to, 0.5f, 0.48f, cb, 0.5f, 0.4f, f, n, p);
        btCollisionWorld::ClosestConvexResultCallback cbk(from, to);
        btCollisionWorld::objectQuerySingle(&moving, btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &other, &still,
                                            other.getWorldTransform(), cbk, 0.0f);
        bool startInside = f == 0.0f;
        if (startInside || (to - from).length() < 1e-3f) {
            continue; // Bullet's answer for a start overlap depends on its own tolerances
        }
        ++compared;
        ASSERT_EQ(ours, cbk.hasHit()) << i;
        if (ours) {
            ++hits;
            // Bullet's cast stops a little short by design; ours is exact.
            EXPECT_NEAR(f * (to - from).length(), cbk.m_closestHitFraction * (to - from).length(), 0.01f)
                << i;
            EXPECT_GT(n.dot(cbk.m_hitNormalWorld.normalized()), 0.99f) << i;
        }
    }
    EXPECT_GT(hits, 40) << compared;
    EXPECT_GT(compared, 150) << hits;
}

} // namespace

namespace {

// The exact ray against a mover's capsule and the exact drop onto an upright box agree with
// Bullet's general tests.
TEST(MoverSweeps, RaysOnCapsulesAndDropsOnBoxesMatchBullet) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    btCapsuleShape capsule(0.4f, 1.0f);
    btCollisionObject cap;
    cap.setCollisionShape(&capsule);
    cap.setWorldTransform(btTransform::getIdentity());
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        btVector3 from(u(rng), u(rng), u(rng)), to(u(rng), u(rng), u(rng));
        float len = (to - from).length();
        if (len < 1e-3f) {
            continue;
        }
        float dist;
        btVector3 n;
        bool ours = RayUprightCapsule(from, (to - from) / len, len, btVector3(0, 0, 0), 0.5f, 0.4f, dist, n);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &cap, &capsule,
                                        cap.getWorldTransform(), cb);
        if (ours != cb.hasHit()) {
            // Bullet's cast has a tolerance: they may only differ on a graze.
            float d2;
            btVector3 n2;
            EXPECT_TRUE(
                RayUprightCapsule(from, (to - from) / len, len, btVector3(0, 0, 0), 0.5f, 0.41f, d2, n2))
                << i;
            EXPECT_FALSE(
                RayUprightCapsule(from, (to - from) / len, len, btVector3(0, 0, 0), 0.5f, 0.39f, d2, n2))
                << i;
            continue;
        }
        if (ours) {
            ++hits;
            // Ours lands on the surface exactly; Bullet's cast stops early on grazing rays.
            btVector3 p = from + (to - from) / len * dist;
            float y = std::clamp(p.y(), -0.5f, 0.5f);
            EXPECT_NEAR((p - btVector3(0, y, 0)).length(), 0.4f, 1e-4f) << i;
            EXPECT_NEAR(dist, cb.m_closestHitFraction * len, 0.1f) << i;
            EXPECT_GT(n.dot(cb.m_hitNormalWorld.normalized()), 0.95f) << i;
        }
    }
    EXPECT_GT(hits, 30);

    btBoxShape box(btVector3(2.0f, 0.5f, 1.0f));
    btCollisionObject boxObject;
    boxObject.setCollisionShape(&box);
    btCapsuleShape moving(0.48f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        boxObject.setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 1, 0), u(rng)), btVector3(u(rng), 0, u(rng))));
        btVector3 from(u(rng), 1.5f + std::fabs(u(rng)), u(rng));
        float drop = std::fabs(u(rng)) + 0.1f;
        bool landed;
        float f;
        if (!DropOntoUprightBox(from, drop, 0.5f, 0.48f, boxObject, landed, f)) {
            continue; // not over the top face: the general sweep answers
        }
        btCollisionWorld::ClosestConvexResultCallback cb(from, from - btVector3(0, drop, 0));
        btCollisionWorld::objectQuerySingle(
            &moving, btTransform(btQuaternion::getIdentity(), from),
            btTransform(btQuaternion::getIdentity(), from - btVector3(0, drop, 0)), &boxObject, &box,
            boxObject.getWorldTransform(), cb, 0.0f);
        ASSERT_EQ(landed, cb.hasHit()) << i;
        if (landed) {
            EXPECT_NEAR(f * drop, cb.m_closestHitFraction * drop, 0.01f) << i;
        }
    }
}

} // namespace
