// The game's soldiers from their templates: a death counts once however many hits land in the
// killing frame (also three soldiers killed by one grenade), the figure gives way to a ragdoll
// that keeps its velocity, and the soldiers' bullets reach the player's health through the
// message their template names, under the player's armour.

#include "engine/agents/SoldierAgent.h"
#include "engine/agents/SoldierBullet.h"
#include "engine/agents/SoldierGrenade.h"
#include "engine/agents/SoldierHealth.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/OffScreenIndicator.h"
#include "game/Messages.h"
#include "game/explosives/ExplosionAdvancedNew.h"
#include "game/flow/SoldierDeathHook.h"
#include "game/player/HealthControllerPlayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dz {
namespace {

// Spawns soldiers from their templates into a small physics world and checks what their deaths,
// blasts, bullets and animation leave behind. Each test builds on the fixture: SetUp installs the
// loader and lays the ground, Spawn places a template instance turned about the vertical axis, and
// Run advances whole frames. Tests change component fields between those steps, then read the
// components back. The kill count and the random generator live outside the world, so SetUp puts
// both in a known state before a test starts.
struct SoldierWorld : ::testing::Test {
    World world;
    void SetUp() override {
        ASSERT_TRUE(SceneLoader::Install(world));
        GameObject& ground = world.CreateObject("Ground");
        // The box is 1 high and centred on its object, so its top lies at y = 0, the height at
        // which the soldiers are spawned.
        ground.transform.SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>()->size = {120, 1, 120};
        SoldierDeathHook::ResetCount();
        EngineRandom().Seed(21);
    }
    GameObject& Spawn(const char* tpl, const glm::vec3& at, float yaw = 0) {
        std::string error;
        Template* t = SceneLoader::LoadTemplate(tpl, error);
        EXPECT_NE(t, nullptr) << error;
        return *world.Instantiate(t, at, AngleAxis(yaw, {0, 1, 0}));
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under a whole
        // number loses none: 0.1 s gives 6 frames and 0.05 s gives 3.
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i)
            world.RunFrame(1.0 / 60.0);
    }
};

TEST_F(SoldierWorld, TwoHitsInTheKillingFrameCountOneDeath) {
    GameObject& s = Spawn("SoldierRifleman", {0, 0, 0});
    auto* indicator = world.CreateObject("Indicator").AddComponent<OffScreenIndicator>();
    indicator->AddIndicator(s, 0);
    Run(0.1);
    // The soldier has to be a target now, or the later check that he is gone from the indicator
    // would prove nothing.
    ASSERT_TRUE(indicator->Has(s.transform));
    GameObject* head = s.FindDescendant("Figure/Hips/Spine/Head");
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->GetComponent<SoldierHitBox>()) << "made from the template's hitBoxes";
    Send(msg::ApplyDamage, *head, MessageArg(30.0f)); // × 4: 120
    // No frame runs between the two sends. The first hit alone takes 120 from a soldier with 100
    // health, so this one reaches a soldier who is already dead.
    Send(msg::ApplyDamage, *head, MessageArg(30.0f));
    EXPECT_EQ(SoldierDeathHook::KillsCounted(), 1);
    EXPECT_FALSE(indicator->Has(s.transform)) << "off the indicator's targets";
    auto health = s.GetComponent<SoldierHealth>();
    EXPECT_FALSE(health->enabled());
    EXPECT_FALSE(s.GetComponent<SoldierAgent>()->enabled());
    Run(0.1);
    // This hit goes to the soldier's root under another message, 6 frames after the death, so the
    // count must hold on that path and at that later time too.
    Send(msg::Damage, s, MessageArg(500)); // run over afterwards
    EXPECT_EQ(SoldierDeathHook::KillsCounted(), 1);
}

TEST_F(SoldierWorld, OneGrenadeKillsThreeSoldiersAndCountsThree) {
    GameObject& a = Spawn("SoldierRifleman", {-1, 0, 0});
    GameObject& b = Spawn("SoldierRifleman", {1, 0, 0});
    GameObject& c = Spawn("SoldierGrenadier", {0, 0, 1.5f});
    // Lowered from 100 so that one blast is enough for each of them; they stand only 1 to 1.2
    // units from the grenade along the ground.
    for (GameObject* s : {&a, &b, &c})
        s->GetComponent<SoldierHealth>()->health = 40;
    Run(0.1);
    GameObject& g = Spawn("SoldierGrenade", {0, 0.1f, 0.5f});
    auto grenade = g.GetComponent<SoldierGrenade>();
    grenade->fuseTime = 0.05f;
    grenade->Throw({0, 0, 0});
    // 18 frames, well past the fuse of 0.05 s, which is 3 frames.
    Run(0.3);
    EXPECT_EQ(SoldierDeathHook::KillsCounted(), 3);
    for (GameObject* s : {&a, &b, &c}) {
        EXPECT_TRUE(s->GetComponent<SoldierHealth>()->dead) << s->name;
        EXPECT_TRUE(s->FindChild("Ragdoll")->activeSelf());
        EXPECT_FALSE(s->FindChild("Figure")->activeSelf());
    }
}

TEST_F(SoldierWorld, ThePlayersBlastHurtsASoldierInReachAndNotOneBehindAWall) {
    GameObject& open = Spawn("SoldierRifleman", {1.2f, 0, 0});
    GameObject& sheltered = Spawn("SoldierRifleman", {-1.4f, 0, 0});
    // The wall fills x from -0.8 to -0.6, between the blast at x = 0 and the soldier at x = -1.4.
    // Both soldiers are well within the radius of 6, so only the wall can account for the
    // difference between them.
    GameObject& wall = world.CreateObject("Wall");
    wall.transform.SetPosition({-0.7f, 1.5f, 0});
    wall.AddComponent<BoxCollider>()->size = {0.2f, 3, 4};
    Run(0.1);
    GameObject& blast = world.CreateObject("Explosion");
    blast.transform.SetPosition({0, 0.9f, 0});
    auto* e = blast.AddComponent<ExplosionAdvancedNew>();
    e->explosionRadius = 6;
    e->explosionDamage = 80;
    Run(0.05);
    EXPECT_LT(open.GetComponent<SoldierHealth>()->health, 100.0f)
        << "its hit boxes have bodies the blast reaches";
    EXPECT_FLOAT_EQ(sheltered.GetComponent<SoldierHealth>()->health, 100.0f);
    EXPECT_NE(open.GetComponent<SoldierAgent>()->state, SoldierState::Patrol) << "and it heard the blast";
}

TEST_F(SoldierWorld, TheRagdollTakesTheFiguresPlaceAndKeepsItsVelocity) {
    GameObject& s = Spawn("SoldierRifleman", {0, 0, 0});
    GameObject& goal = world.CreateObject("Goal");
    // At 4 units a second he covers at most 6 of these 50 units in 1.5 s, so he is still walking
    // at full speed when he is killed.
    goal.transform.SetPosition({0, 0, 50});
    auto brain = s.GetComponent<SoldierAgent>();
    brain->patrolRoute = {&goal};
    brain->walkSpeed = 4.0f;
    // No object here carries this tag, so he finds nobody to fight and keeps to his route.
    brain->targetTag = "Nobody";
    Run(1.5);
    auto health = s.GetComponent<SoldierHealth>();
    // Velocity and chest position are read before the killing hit, because death switches off both
    // the mover and the figure they come from.
    const glm::vec3 v = health->Velocity();
    ASSERT_NEAR(v.z, 4.0f, 0.3f);
    const glm::vec3 chestBefore = s.FindDescendant("Figure/Hips/Spine")->transform.position();
    health->TakeDamage(1000);
    GameObject* spine = s.FindDescendant("Ragdoll/Hips/Spine");
    ASSERT_NE(spine, nullptr);
    EXPECT_LT(glm::length(spine->transform.position() - chestBefore), 0.05f) << "in the figure's pose";
    // The pose is compared before this frame, while nothing has moved yet; the velocities are
    // compared after it, with a tolerance for what one step of physics changes.
    world.RunFrame(1.0 / 60.0);
    for (const char* part : {"Ragdoll/Hips", "Ragdoll/Hips/Spine", "Ragdoll/Hips/Spine/Head"}) {
        auto body = s.FindDescendant(part)->GetComponent<Rigidbody>();
        ASSERT_TRUE(body);
        EXPECT_NEAR(body->velocity().z, v.z, 0.6f) << part;
    }
    EXPECT_FALSE(s.GetComponent<CharacterMover>()->enabled());
}

TEST_F(SoldierWorld, BulletsReachThePlayersHealthThroughTheTemplatesMessageUnderTheArmour) {
    GameObject& player = world.CreateObject("Player");
    player.tag = "Player";
    player.transform.SetPosition({0, 1, 10});
    player.AddComponent<CharacterMover>();
    auto* health = player.AddComponent<HealthControllerPlayer>();
    health->hitPoints = 200;
    health->maximumHitPoints = 200;
    health->protectFromDamage = 3;
    GameObject& s = Spawn("SoldierRifleman", {0, 0, 0});
    auto brain = s.GetComponent<SoldierAgent>();
    ASSERT_TRUE(brain->bulletTemplate);
    const float damage = brain->bulletTemplate->root->GetComponent<SoldierBullet>()->damage; // 9
    // Stops at the fifth hit or after 8 s. The sum below uses the hits actually counted, so more
    // than five would still agree.
    for (int i = 0; i < 60 * 8 && brain->shotsOnTarget < 5; ++i)
        world.RunFrame(1.0 / 60.0);
    // With no hits both sides of the last check would be 0 and it would pass. Five hits of 9 under
    // an armour of 3 cost 5 x 6 = 30, leaving 170.
    ASSERT_GE(brain->shotsOnTarget, 5);
    // Each hit costs the bullet's damage less the armour (the player's receiver takes whole numbers).
    EXPECT_FLOAT_EQ(200.0f - health->hitPoints, brain->shotsOnTarget * (static_cast<int>(damage) - 3));
}

// The figure is posed by its animator, from the soldier's state and speed: standing at its post,
// flinching from a hit, running to cover and shooting once it sees the player; a dead soldier's
// animator stops.
TEST_F(SoldierWorld, TheAnimatorPosesTheFigureFromTheSoldiersStateAndSpeed) {
    GameObject& s = Spawn("SoldierRifleman", {0, 0, 0});
    auto animator = s.GetComponentInChildren<Animator>();
    ASSERT_TRUE(animator);
    EXPECT_EQ(s.GetComponentInChildren<Animation>(), nullptr); // the clip player is not used
    auto current = [&] {
        const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        // An empty name stands for no current state, so a comparison with a state's name simply
        // fails.
        return info.def ? std::string(info.def->name) : std::string();
    };
    Run(0.5);
    EXPECT_EQ(current(), "Idle");
    auto health = s.GetComponent<SoldierHealth>();
    // One point is enough to make him flinch and far too little to kill him.
    health->TakeDamage(1);
    Run(0.1);
    EXPECT_EQ(current(), "Hit");
    Run(0.6);
    EXPECT_NE(current(), "Hit");

    // The player is added only now, so that the idle and flinch checks above ran with nobody for
    // the soldier to see.
    GameObject& player = world.CreateObject("Player");
    player.tag = "Player";
    player.transform.SetPosition({0, 1, 12});
    player.AddComponent<CharacterMover>();
    // Enough points to outlast 8 s of fire, so the fight does not end early with the player's
    // death.
    player.AddComponent<HealthControllerPlayer>()->hitPoints = 1e6f;
    auto brain = s.GetComponent<SoldierAgent>();
    std::set<std::string> seen;
    for (int i = 0; i < 60 * 8; ++i) {
        world.RunFrame(1.0 / 60.0);
        // Only frames spent engaged are recorded, and as a set: which poses appear matters, not
        // their order or how long they last.
        if (brain->state == SoldierState::Engage)
            seen.insert(current());
    }
    EXPECT_TRUE(seen.count("Fire")) << "states seen while engaged: " << seen.size();
    EXPECT_TRUE(seen.count("Aim") || seen.count("Move") || seen.count("Crouch"));
    health->TakeDamage(1000);
    Run(0.1);
    EXPECT_FALSE(animator->enabled());
}

} // namespace
} // namespace dz
