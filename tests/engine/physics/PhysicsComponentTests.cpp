// The physics components in a running world: bodies writing transforms, notifications to the
// collider's and the body's objects, switches mid-contact, queries, the mover component,
// terrain with trees, joints and clones.

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dz;

namespace {

// Records the physics calls it gets as "Enter T other" lines.
class PhysicsRecorder : public Component {
public:
    std::vector<std::string> calls;
    std::vector<Collision> collisions;
    std::vector<MoverHit> hits;
    bool disableMoverOnHit = false;
    void OnTriggerEnter(Collider& o) override { calls.push_back("TriggerEnter " + o.gameObject().name); }
    void OnTriggerStay(Collider& o) override { calls.push_back("TriggerStay " + o.gameObject().name); }
    void OnTriggerExit(Collider& o) override { calls.push_back("TriggerExit " + o.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override {
        calls.push_back("CollisionEnter " + c.gameObject->name);
        collisions.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override {
        calls.push_back("CollisionStay " + c.gameObject->name);
    }
    void OnCollisionExit(const Collision& c) override {
        calls.push_back("CollisionExit " + c.gameObject->name);
    }
    void OnMoverHit(const MoverHit& h) override {
        hits.push_back(h);
        if (disableMoverOnHit) {
            h.mover->SetEnabled(false);
        }
    }
    // Distinct calls in order, dropping repeats of the previous one (stays collapse).
    std::vector<std::string> Sequence() const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (out.empty() || out.back() != c) {
                out.push_back(c);
            }
        }
        return out;
    }
};
DZ_REGISTER_COMPONENT(PhysicsRecorder)

using Lines = std::vector<std::string>;

struct PhysicsScene : ::testing::Test {
    World world;
    void SetUp() override { Physics::SetGravity({0, -9.81f, 0}); }
    void TearDown() override { Physics::SetGravity({0, -9.81f, 0}); }

    GameObject& Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size,
                    bool trigger = false, GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(name, parent);
        o.transform.SetPosition(pos);
        auto* c = o.AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        c->Rebuild();
        return o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.RunFrame(0.02);
        }
    }
};

TEST_F(PhysicsScene, FallingBodyWritesItsTransformAndBothSidesHearTheLanding) {
    GameObject& floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto* floorRec = floor.AddComponent<PhysicsRecorder>();
    GameObject& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
    crate.AddComponent<Rigidbody>();
    auto* crateRec = crate.AddComponent<PhysicsRecorder>();
    Frames(100);
    EXPECT_NEAR(crate.transform.position().y, 0.5f, 0.03f);
    ASSERT_GE(crateRec->Sequence().size(), 2u);
    EXPECT_EQ(crateRec->Sequence()[0], "CollisionEnter Floor");
    EXPECT_EQ(crateRec->Sequence()[1], "CollisionStay Floor");
    EXPECT_EQ(floorRec->Sequence()[0], "CollisionEnter Crate");
    const Collision& hit = crateRec->collisions[0];
    EXPECT_EQ(hit.collider->gameObject().name, "Floor");
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_GT(hit.relativeVelocity.y, -10.0f);
    EXPECT_LT(hit.relativeVelocity.y, -5.0f); // fell about 2.5 m: about 7 m/s, this minus the floor
    ASSERT_GT(hit.contactCount, 0);
    EXPECT_GT(hit.contacts[0].normal.y, 0.99f); // out of the floor, toward the crate
    EXPECT_EQ(floorRec->collisions[0].rigidbody.Get(), crate.GetComponent<Rigidbody>().Get());
}

TEST_F(PhysicsScene, ChildCollidersOfABodyNotifyTheirObjectAndTheBodysObject) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& zone = Box("Zone", {0, 1, 0}, {4, 2, 4}, true);
    auto* zoneRec = zone.AddComponent<PhysicsRecorder>();
    GameObject& ragdoll = world.CreateObject("Ragdoll");
    ragdoll.transform.SetPosition({10, 1, 0});
    auto* body = ragdoll.AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->SetKinematic(true);
    auto* bodyRec = ragdoll.AddComponent<PhysicsRecorder>();
    GameObject& arm = Box("Arm", {10.6f, 1, 0}, {0.4f, 0.4f, 0.4f}, false, &ragdoll);
    auto* armRec = arm.AddComponent<PhysicsRecorder>();
    Box("Leg", {9.4f, 1, 0}, {0.4f, 0.4f, 0.4f}, false, &ragdoll);
    EXPECT_EQ(arm.GetComponent<BoxCollider>()->attachedRigidbody().Get(), body);
    // Move the kinematic body so that only the arm is in the zone (x from -2 to 2).
    ragdoll.transform.SetPosition({-2.4f, 1, 0});
    Frames(2);
    EXPECT_EQ(zoneRec->Sequence(), (Lines{"TriggerEnter Arm", "TriggerStay Arm"}));
    EXPECT_EQ(armRec->Sequence(), (Lines{"TriggerEnter Zone", "TriggerStay Zone"}));
    EXPECT_EQ(bodyRec->Sequence(), (Lines{"TriggerEnter Zone", "TriggerStay Zone"}));
    EXPECT_NEAR(ragdoll.transform.position().x, -2.4f, 1e-5f);

    // Made dynamic with a hand-over velocity, it falls as one body and lands on its two boxes.
    body->SetKinematic(false);
    body->SetVelocity({-5, 0, 0});
    Frames(100);
    EXPECT_LT(ragdoll.transform.position().x, -3.0f);
    EXPECT_NEAR(arm.transform.position().y, 0.2f, 0.05f);
    EXPECT_EQ(zoneRec->calls.back(), "TriggerExit Arm");
}

TEST_F(PhysicsScene, SwitchingDisablingOrDestroyingInsideATriggerGivesOneExit) {
    for (int mode = 0; mode < 4; ++mode) {
        World w;
        auto box = [&](const std::string& name, glm::vec3 pos, bool trigger) -> GameObject& {
            GameObject& o = w.CreateObject(name);
            o.transform.SetPosition(pos);
            auto* c = o.AddComponent<BoxCollider>();
            c->isTrigger = trigger;
            c->size = trigger ? glm::vec3(4) : glm::vec3(1);
            c->Rebuild();
            return o;
        };
        GameObject& zone = box("Zone", {0, 0, 0}, true);
        auto* rec = zone.AddComponent<PhysicsRecorder>();
        GameObject& can = box("Can", {0, 0, 0}, false);
        auto* rb = can.AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        for (int i = 0; i < 3; ++i) {
            w.RunFrame(0.02);
        }
        ASSERT_EQ(rec->Sequence(), (Lines{"TriggerEnter Can", "TriggerStay Can"})) << mode;
        rec->calls.clear();
        switch (mode) {
        case 0:
            can.GetComponent<BoxCollider>()->SetEnabled(false);
            break;
        case 1:
            can.SetActive(false);
            break;
        case 2:
            w.Destroy(can);
            break;
        case 3:
            zone.GetComponent<BoxCollider>()->isTrigger = false; // written directly: applied at the step
            break;
        }
        for (int i = 0; i < 3; ++i) {
            w.RunFrame(0.02);
        }
        int exits = 0, others = 0;
        for (const std::string& c : rec->calls) {
            (c == "TriggerExit Can" ? exits : others)++;
        }
        EXPECT_EQ(exits, 1) << "mode " << mode << ": " << ::testing::PrintToString(rec->calls);
        if (mode == 2) {
            // Destruction happens at the end of the frame, after that frame's step.
            EXPECT_EQ(rec->calls, (Lines{"TriggerStay Can", "TriggerExit Can"}));
        } else if (mode != 3) {
            EXPECT_EQ(others, 0) << "mode " << mode;
        }
    }
}

TEST_F(PhysicsScene, QueriesReportColliderObjectAndBodyAndSkipTheCasterCapsule) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& zombie = world.CreateObject("Zombie");
    zombie.transform.SetPosition({0, 1, 5});
    auto* zb = zombie.AddComponent<Rigidbody>();
    zb->SetKinematic(true);
    GameObject& head = Box("Head", {0, 1.6f, 5}, {0.4f, 0.4f, 0.4f}, true, &zombie);
    GameObject& player = world.CreateObject("Player");
    player.transform.SetPosition({0, 1.081f, 0});
    player.AddComponent<CharacterMover>();

    RaycastHit hit;
    // From inside the player's capsule, forward: the zombie's trigger head, not the player.
    ASSERT_TRUE(Physics::Raycast({0, 1.6f, 0}, {0, 0, 1}, &hit, 100.0f));
    EXPECT_EQ(hit.gameObject.Get(), &head);
    EXPECT_EQ(hit.rigidbody.Get(), zb);
    EXPECT_NEAR(hit.distance, 4.8f, 1e-3f);
    EXPECT_FALSE(
        Physics::Raycast({0, 1.6f, 0}, {0, 0, 1}, &hit, 100.0f, kDefaultRaycastLayers, TriggerQuery::Ignore));
    // Down from the player's position: the floor.
    ASSERT_TRUE(Physics::Raycast(player.transform.position(), {0, -1, 0}, &hit, 3.0f));
    EXPECT_EQ(hit.gameObject->name, "Floor") << hit.gameObject->name << " " << hit.distance;
    // From outside, the player's capsule is hit like any collider.
    ASSERT_TRUE(Physics::Raycast({-5, 1, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit.collider.Get(), player.GetComponent<CharacterMover>().Get());
    // The ignore-raycast layer is left out of the default mask.
    head.SetLayer(kLayerIgnoreRaycast);
    world.RunFrame(0.02);
    EXPECT_FALSE(Physics::Raycast({0, 1.6f, 0}, {0, 0, 1}, &hit, 100.0f));
    EXPECT_TRUE(Physics::Raycast({0, 1.6f, 0}, {0, 0, 1}, &hit, 100.0f, kAllLayers));
    std::vector<Collider*> near = Physics::OverlapSphere({0, 1.5f, 4}, 3.7f);
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(&near[0]->gameObject(), &head);        // nearest first: 0.8 away
    EXPECT_EQ(near[1]->gameObject().name, "Floor");  // 1.5
    EXPECT_EQ(near[2]->gameObject().name, "Player"); // 3.5
}

TEST_F(PhysicsScene, MoverComponentMovesHitsAndEntersTriggers) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("Wall", {0, 1, 3}, {4, 2, 0.5f});
    GameObject& ladder = Box("Ladder", {3, 1, 0}, {1, 2, 1}, true);
    auto* ladderRec = ladder.AddComponent<PhysicsRecorder>();
    GameObject& player = world.CreateObject("Player");
    player.tag = "Player";
    player.transform.SetPosition({0, 1.1f, 0});
    auto* mover = player.AddComponent<CharacterMover>();
    auto* rec = player.AddComponent<PhysicsRecorder>();
    world.RunFrame(0.02); // moves need a frame time
    mover->Move({0, -0.1f, 0});
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(player.transform.position().y, 1.08f, 0.01f);
    ASSERT_EQ(rec->hits.size(), 1u);
    EXPECT_EQ(rec->hits[0].gameObject->name, "Floor");
    EXPECT_GT(rec->hits[0].normal.y, 0.99f);

    rec->hits.clear();
    uint8_t flags = mover->Move({0, -0.05f, 3});
    EXPECT_EQ(flags, kMoverSides | kMoverBelow);
    EXPECT_NEAR(player.transform.position().z, 2.75f - 0.58f, 0.01f);
    EXPECT_EQ(rec->hits.size(), 2u);

    // Into the ladder's trigger: reported to both at the next step.
    mover->Move({3, -0.05f, -2.17f});
    world.RunFrame(0.02);
    EXPECT_EQ(ladderRec->Sequence(), (Lines{"TriggerEnter Player"}));
    EXPECT_EQ(rec->Sequence().back(), "TriggerEnter Ladder");

    // Game code writing the position teleports it; a hit call may switch the mover off.
    player.transform.SetPosition({-5, 1.081f, 0});
    world.RunFrame(0.02);
    EXPECT_EQ(ladderRec->calls.back(), "TriggerExit Player");
    rec->disableMoverOnHit = true;
    mover->Move({0, -0.05f, 0});
    EXPECT_FALSE(mover->enabled());
    glm::vec3 p = player.transform.position();
    EXPECT_EQ(mover->Move({1, 0, 0}), 0);
    EXPECT_EQ(player.transform.position(), p);
}

// A body that detects no collisions (a figure's hit boxes) is found by rays and overlaps but
// stops no mover and no falling body; switched back on, it does both again.
TEST_F(PhysicsScene, ABodyThatDetectsNoCollisionsIsSeenByQueriesButStopsNothing) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& part = world.CreateObject("Part");
    part.transform.SetPosition({0, 1, 3});
    auto* body = part.AddComponent<Rigidbody>();
    body->SetKinematic(true);
    Box("Box", {0, 1, 3}, {2, 2, 0.5f}, false, &part);
    GameObject& crate = Box("Crate", {0, 3, 3}, {0.5f, 0.5f, 0.5f});
    auto* falling = crate.AddComponent<Rigidbody>();
    falling->SetKinematic(true);
    GameObject& player = world.CreateObject("Player");
    player.transform.SetPosition({0, 1.081f, 0});
    auto* mover = player.AddComponent<CharacterMover>();
    world.RunFrame(0.02);
    for (bool detect : {false, true}) {
        SCOPED_TRACE(detect ? "detecting" : "not detecting");
        body->detectCollisions = detect;
        player.transform.SetPosition({0, 1.081f, 0});
        crate.transform.SetPosition({0, 3, 3});
        falling->SetKinematic(false);
        falling->SetVelocity({0, 0, 0});
        world.RunFrame(0.02);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 1, 10}, {0, 0, -1}, &hit, 20.0f, kDefaultRaycastLayers));
        EXPECT_EQ(hit.gameObject->name, "Box") << "rays find it either way";
        EXPECT_EQ(hit.rigidbody.Get(), body);
        bool overlapped = false;
        for (Collider* c : Physics::OverlapSphere({0, 1, 3}, 0.3f))
            overlapped |= c->gameObject().name == "Box";
        EXPECT_TRUE(overlapped);
        mover->Move({0, -0.05f, 4});
        if (detect)
            EXPECT_NEAR(player.transform.position().z, 2.75f - 0.58f, 0.02f) << "stopped at the box";
        else
            EXPECT_NEAR(player.transform.position().z, 4.0f, 0.02f) << "walked through";
        player.transform.SetPosition({0, 1.081f, -10}); // out of the crate's way
        Frames(60);
        if (detect)
            EXPECT_NEAR(crate.transform.position().y, 2.25f, 0.05f) << "the crate rests on the box";
        else
            EXPECT_NEAR(crate.transform.position().y, 0.25f, 0.05f) << "the crate fell through to the floor";
        falling->SetKinematic(true);
    }
}

TEST_F(PhysicsScene, SimpleMoveAddsGravityAndHeightChangesTakeEffect) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("Ceiling", {0, 1.9f, 10}, {4, 0.2f, 4}); // bottom at 1.8, from z = 8
    GameObject& zombie = world.CreateObject("Zombie");
    zombie.transform.SetPosition({0, 3, 0});
    auto* mover = zombie.AddComponent<CharacterMover>();
    bool grounded = false;
    for (int i = 0; i < 60; ++i) {
        world.RunFrame(0.02);
        grounded = mover->SimpleMove({0, 0, 2});
    }
    EXPECT_TRUE(grounded);
    EXPECT_NEAR(zombie.transform.position().y, 1.08f, 0.01f);
    EXPECT_NEAR(mover->velocity().z, 2.0f, 0.05f);
    // Standing, it cannot pass under the ceiling.
    for (int i = 0; i < 100; ++i) {
        world.RunFrame(0.02);
        mover->SimpleMove({0, 0, 4});
    }
    // Its top cap (centre 1.58) meets the ceiling edge at 1.8.
    EXPECT_NEAR(zombie.transform.position().z, 8.0f - std::sqrt(0.58f * 0.58f - 0.22f * 0.22f), 0.01f);

    // Crouch: the bottom stays at local -1 with the centre moved down, and it passes.
    mover->height = 1.4f;
    mover->center = {0, -0.3f, 0};
    for (int i = 0; i < 20; ++i) {
        world.RunFrame(0.02);
        mover->SimpleMove({0, 0, 4});
    }
    EXPECT_GT(zombie.transform.position().z, 8.5f);
    EXPECT_NEAR(zombie.transform.position().y, 1.08f, 0.01f);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({-5, 0.5f, zombie.transform.position().z}, {1, 0, 0}, &hit));
    EXPECT_FALSE(
        Physics::Raycast({-5, 1.65f, zombie.transform.position().z}, {1, 0, 0}, &hit)); // top is at 1.48
}

TEST_F(PhysicsScene, GravityIsEngineWideAndSettableAtRunTime) {
    GameObject& ball = world.CreateObject("Ball");
    ball.AddComponent<SphereCollider>();
    auto* rb = ball.AddComponent<Rigidbody>();
    Physics::SetGravity({0, 0, 0});
    world.RunFrame(0.02);
    EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
    World other;
    GameObject& b2 = other.CreateObject("Ball");
    auto* rb2 = b2.AddComponent<Rigidbody>();
    Physics::SetGravity({0, -20, 0});
    other.RunFrame(0.02);
    EXPECT_NEAR(rb2->velocity().y, -20 * 0.02f, 1e-4f);
    EXPECT_EQ(Physics::gravity(), glm::vec3(0, -20, 0));
}

TEST_F(PhysicsScene, TerrainWithTreesAndTheirRemoval) {
    GameObject& t = world.CreateObject("Terrain");
    t.transform.SetPosition({-50, 0, -50});
    auto* terrain = t.AddComponent<Terrain>();
    t.AddComponent<TerrainCollider>();
    terrain->size = {100, 20, 100};
    terrain->heightmapResolution = 3;
    terrain->heights = {0, 0, 0, 0, 10, 0, 0, 0, 0};
    terrain->layerCount = 2;
    terrain->weightMapWidth = terrain->weightMapHeight = 1;
    terrain->weights = {0.3f, 0.7f};
    terrain->treePrototypes = {0.5f, 8.0f};
    terrain->treeData = {0, 0.75f, 0, 0.75f, 1, 1}; // at world (25, 25)
    terrain->Apply();
    EXPECT_EQ(Terrain::Active(world).Get(), terrain);
    EXPECT_FLOAT_EQ(terrain->SampleHeight({0, 0, 0}), 10.0f);
    EXPECT_EQ(terrain->DominantTexture({10, 0, 10}), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 50, 0}, {0, -1, 0}, &hit));
    EXPECT_NEAR(hit.point.y, 10.0f, 1e-3f);
    EXPECT_EQ(hit.gameObject->name, "Terrain");
    float ground = terrain->SampleHeight({25, 0, 25});
    ASSERT_TRUE(Physics::Raycast({20, ground + 1, 25}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_EQ(hit.collider.Get(), t.GetComponent<TerrainCollider>().Get()); // a tree is part of the terrain
    ASSERT_EQ(terrain->Trees().size(), 1u);
    EXPECT_TRUE(terrain->RemoveTree(0));
    EXPECT_FALSE(Physics::Raycast({20, ground + 1, 25}, {1, 0, 0}, &hit, 10.0f));
}

TEST_F(PhysicsScene, JointsHoldAndClonesGetTheirOwnBodies) {
    GameObject& anchor = world.CreateObject("Anchor");
    anchor.transform.SetPosition({0, 5, 0});
    anchor.AddComponent<SphereCollider>()->radius = 0.2f;
    auto* a = anchor.AddComponent<Rigidbody>();
    auto* hinge = anchor.AddComponent<HingeJoint>(); // to the world
    hinge->axis = {0, 0, 1};
    GameObject& bob = world.CreateObject("Bob");
    bob.transform.SetPosition({1, 5, 0});
    bob.AddComponent<SphereCollider>()->radius = 0.2f;
    bob.AddComponent<Rigidbody>();
    auto* link = bob.AddComponent<FixedJoint>();
    link->connectedBody = Ref<Rigidbody>(a);
    Frames(50);
    EXPECT_NEAR(anchor.transform.position().y, 5.0f, 0.05f);
    EXPECT_NEAR(glm::distance(anchor.transform.position(), bob.transform.position()), 1.0f, 0.05f);
    EXPECT_LT(bob.transform.position().y, 4.9f); // swung down about the hinge

    GameObject& crate = world.CreateObject("Crate");
    crate.transform.SetPosition({20, 10, 0});
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<Rigidbody>();
    GameObject& copy = world.Instantiate(crate, {30, 10, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(copy.GetComponent<Rigidbody>()->PhysicsId(), crate.GetComponent<Rigidbody>()->PhysicsId());
    Frames(10);
    EXPECT_LT(copy.transform.position().y, 9.9f);
    EXPECT_NEAR(copy.transform.position().x, 30.0f, 1e-3f);
    EXPECT_NEAR(crate.transform.position().x, 20.0f, 1e-3f);
}

TEST_F(PhysicsScene, SettingsFromDataSetGravityAndTheLayerMatrix) {
    LogCapture log;
    EXPECT_TRUE(Physics::ApplySettings(
        R"({"gravity": [0, -5, 0], "ignoreLayerCollisions": [[8, 9], [3, 40], "x"]})", "physics.json"));
    EXPECT_EQ(Physics::gravity(), glm::vec3(0, -5, 0));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("physics.json: ignoreLayerCollisions[1]"));
    // Bodies on layers 8 and 9 pass through each other.
    GameObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor.SetLayer(8);
    GameObject& crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
    crate.SetLayer(9);
    crate.AddComponent<Rigidbody>();
    Frames(60);
    EXPECT_LT(crate.transform.position().y, -1.0f);
    // A body whose object changes layer at run time meets others on its new layer.
    GameObject& ball = Box("Ball", {3, 1, 0}, {0.5f, 0.5f, 0.5f});
    ball.SetLayer(9);
    ball.AddComponent<Rigidbody>();
    Frames(2);
    ball.SetLayer(0);
    Frames(60);
    EXPECT_NEAR(ball.transform.position().y, 0.25f, 0.05f);
    EXPECT_FALSE(Physics::ApplySettings("not json", "bad.json"));
    Physics::IgnoreLayerCollision(8, 9, false);
}

TEST(PhysicsReflection, ComponentsAndFieldsAreRegisteredByName) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    } cases[] = {
        {"Rigidbody",
         {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "freezeRotationX", "centerOfMass"}},
        {"BoxCollider", {"isTrigger", "center", "size", "friction", "bounce"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"CapsuleCollider", {"radius", "height", "direction"}},
        {"MeshCollider", {"convex", "vertices", "indices"}},
        {"CharacterMover",
         {"height", "radius", "center", "slopeLimit", "stepOffset", "skinWidth", "minMoveDistance"}},
        {"HingeJoint", {"connectedBody", "anchor", "axis", "useLimits", "minAngle", "maxAngle"}},
        {"ConeTwistJoint", {"connectedBody", "twistAxis", "swing1", "swing2", "twist"}},
        {"FixedJoint", {"connectedBody"}},
        {"Terrain", {"size", "heightmapResolution", "heights", "weights", "treeData"}},
        {"TerrainCollider", {"isTrigger"}},
    };
    for (const Case& c : cases) {
        const TypeInfo* t = TypeRegistry::Get().Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* f : c.fields) {
            EXPECT_NE(t->FindField(f), nullptr) << c.type << "." << f;
        }
    }
    EXPECT_EQ(TypeRegistry::Get().Find("CharacterController"), nullptr);
}

} // namespace

namespace {

// Records the transform that physics-step code sees at each step.
class StepProbe : public Component {
public:
    std::vector<float> seen;
    void OnFixedStep() override { seen.push_back(transform().position().x); }
};
DZ_REGISTER_COMPONENT(StepProbe)

} // namespace

// A body gliding at 10 m/s with frames of 0.03 s and steps of 0.02 s: with interpolation on, the
// transform after each frame is the pose between the last two steps that the left-over time
// reaches (so it moves 0.3 units every frame), while the body's own position and the pose
// physics-step code reads stay the last step's; without it, the transform jumps with the steps.
TEST_F(PhysicsScene, InterpolatedBodiesShowThePoseBetweenStepsAndKeepThePhysicsState) {
    Physics::SetGravity({0, 0, 0});
    GameObject& smooth = Box("Smooth", {0, 5, 0}, {1, 1, 1});
    auto* a = smooth.AddComponent<Rigidbody>();
    a->interpolate = true;
    auto* probe = smooth.AddComponent<StepProbe>();
    GameObject& plain = Box("Plain", {0, 8, 0}, {1, 1, 1});
    auto* b = plain.AddComponent<Rigidbody>();
    world.RunFrame(0.02); // both bodies made and stepped once
    a->SetVelocity({10, 0, 0});
    b->SetVelocity({10, 0, 0});
    world.RunFrame(0.02);
    const float a0 = smooth.transform.position().x, b0 = plain.transform.position().x;
    std::vector<float> shown, plainShown;
    for (int i = 0; i < 8; ++i) {
        world.RunFrame(0.03);
        shown.push_back(smooth.transform.position().x - a0);
        plainShown.push_back(plain.transform.position().x - b0);
        // The physics state is the last step's, ahead of what is shown by the left-over time.
        const float left = static_cast<float>(EngineClock().fixedAccumulator);
        EXPECT_NEAR(a->position().x - smooth.transform.position().x, 10.0f * (0.02f - left), 1e-3f) << i;
    }
    // Interpolated: one step behind, moving exactly 0.3 per frame after the first frame.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i] - shown[i - 1], 0.3f, 1e-3f) << i;
    // Not interpolated: 0.2 or 0.4 per frame as one or two steps fall in it.
    bool uneven = false;
    for (size_t i = 1; i < plainShown.size(); ++i)
        uneven = uneven || std::fabs((plainShown[i] - plainShown[i - 1]) - 0.3f) > 0.05f;
    EXPECT_TRUE(uneven);
    // Physics-step code read the step poses: 0.2 apart, never an interpolated one.
    for (size_t i = 3; i < probe->seen.size(); ++i)
        EXPECT_NEAR(probe->seen[i] - probe->seen[i - 1], 0.2f, 1e-3f) << i;
    // A transform written by game code is a teleport that wins over the interpolation.
    smooth.transform.SetPosition({50, 5, 0});
    world.RunFrame(0.03);
    EXPECT_GT(smooth.transform.position().x, 50.0f);
    EXPECT_LT(smooth.transform.position().x, 50.5f);
    Physics::SetGravity({0, -9.81f, 0});
}
