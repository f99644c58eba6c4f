// The player's health in a running world: the armour rule, falls, regeneration, the overlay
// timer, kicks and their return to rest, the shake, death into the ragdoll and the kill zone.
// Every expected number is worked by hand from the rules in the comment beside it.

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "game/player/DamagePlayer.h"
#include "game/player/HealthControllerPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace dz {
namespace {

// Moves its character mover (or, without one, its object) at a constant velocity every frame.
class TestPusher : public Component {
public:
    glm::vec3 velocity{0.0f};
    void OnUpdate() override {
        if (Ref<CharacterMover> m = GetComponent<CharacterMover>())
            m->Move(velocity * Time::DeltaTime());
    }
    static void Reflect(TypeBuilder<TestPusher>& t) { t.Field("velocity", &TestPusher::velocity); }
};
DZ_REGISTER_COMPONENT(TestPusher)

// Stands in for the footstep component: its landing routine plays two steps 0.1 s apart.
class TestFootSteps : public Component {
public:
    int steps = 0;
    Routine JumpLand() {
        ++steps;
        co_await WaitSeconds{0.1};
        ++steps;
    }
    static void Reflect(TypeBuilder<TestFootSteps>& t) {
        t.Field("steps", &TestFootSteps::steps);
        t.Message("JumpLand", &TestFootSteps::JumpLand);
    }
};
DZ_REGISTER_COMPONENT(TestFootSteps)

float AngleFromRest(const GameObject& o) {
    return AngleBetween(o.transform.localRotation(), glm::quat(1, 0, 0, 0));
}

// A player as the rig builds it, in the part that health touches: the player object with its
// audio source, the look pivot with the view and weapon kick pivots, and a second sound channel.
struct HealthWorld : ::testing::Test {
    World world;
    GameObject* player = nullptr;
    GameObject* look = nullptr;
    GameObject* viewKick = nullptr;
    GameObject* weaponKick = nullptr;
    GameObject* weaponHolder = nullptr;
    HealthControllerPlayer* health = nullptr;
    std::vector<std::string> sounds;
    int hook = 0;
    double dt = 0.125; // exact in binary, so hand-worked sums come out exactly

    void SetUp() override {
        Time::SetTimeScale(1.0f);
        EngineRandom().Seed(1);
        Physics::SetGravity({0, -9.81f, 0});
        player = &world.CreateObject("Player");
        player->tag = "Player";
        player->transform.SetPosition({0, 1, 0});
        player->AddComponent<AudioSource>();
        health = player->AddComponent<HealthControllerPlayer>();
        look = &world.CreateObject("MouseControl", player);
        look->transform.SetLocalPosition({0, -0.2f, 0});
        viewKick = &world.CreateObject("kickGO", look);
        viewKick->transform.SetLocalPosition({0, 0.9f, 0});
        world.CreateObject("MainCamera", &world.CreateObject("CameraHolder", viewKick));
        weaponKick = &world.CreateObject("WeaponKick", look);
        weaponHolder = &world.CreateObject("WeaponHolder", weaponKick);
        GameObject& channel = world.CreateObject("HitSounds", player);
        channel.AddComponent<AudioSource>();
        health->hitPoints = 200;
        health->kickGO = viewKick;
        health->kickGO2 = weaponKick;
        health->kickGO3 = viewKick;
        health->playsoundsGO = &channel;
        health->hitSound = {LoadAudioClip("pain_1"), LoadAudioClip("pain_2")};
        health->fallDamage = LoadAudioClip("fall_damage");
        health->deadFallDamage = LoadAudioClip("heartbeat");
        health->dieSound = LoadAudioClip("death");
        health->legsHitGround = LoadAudioClip("land");
        health->bodyHitGround = LoadAudioClip("land_body");
        hook = AddAudioPlayHook([this](const AudioPlayEvent& e) {
            sounds.push_back(e.clip.name + " " + std::to_string(e.volume).substr(0, 3) +
                             (e.oneShot ? " once" : "") + " on " + e.source.gameObject().name);
        });
        Frames(1); // first activation
        sounds.clear();
    }
    void TearDown() override {
        RemoveAudioPlayHook(hook);
        Time::SetTimeScale(1.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(dt);
    }
};

// The armour rule: a hit not above the armour does nothing, a larger one loses the difference;
// dead players ignore hits; falls never see the armour.
TEST_F(HealthWorld, ArmourRuleTable) {
    struct Case {
        int armour;
        float hp;
        int hit;
        bool fall;
        float expected;
    } cases[] = {
        {3, 100, 3, false, 100},  // equal to the armour: nothing
        {3, 100, 2, false, 100},  // below it: nothing
        {3, 100, 10, false, 93},  // 10 - 3 = 7 lost
        {0, 100, 1, false, 99},   // no armour: all of it
        {0, 100, -5, false, 100}, // a negative hit is not above 0 armour
        {3, 0, 50, false, 0},     // already dead
        {3, -4, 50, false, -4},   // already dead, below zero
        {3, 100, 10, true, 90},   // a fall ignores the armour
        {50, 100, 30, true, 70},  // even a large one
        // A negative armour adds to the hit: 2147483647 + 1 = 2^31 lost, 100 - 2^31 left (it
        // must not wrap around to a heal of 2^31).
        {-1, 100, INT_MAX, false, 100.0f - 2147483648.0f},
    };
    for (const Case& c : cases) {
        health->protectFromDamage = c.armour;
        health->hitPoints = c.hp;
        c.fall ? health->PlayerFallDamage(c.hit) : health->ApplyDamage(c.hit);
        EXPECT_FLOAT_EQ(health->hitPoints, c.expected)
            << "armour " << c.armour << " hp " << c.hp << (c.fall ? " fall " : " hit ") << c.hit;
    }
}

// Damage also arrives as the named message "ApplyDamage" sent upward from a hit part; a
// fractional amount reaching the integer receiver is truncated (12.7 -> 12).
TEST_F(HealthWorld, ApplyDamageMessageFromAChildPart) {
    health->protectFromDamage = 2;
    EXPECT_EQ(SendMessage(*weaponHolder, "ApplyDamage", MessageArg(12.7f), Delivery::Upward), 1);
    EXPECT_FLOAT_EQ(health->hitPoints, 190.0f); // 200 - (12 - 2)
}

// A hit: one random hit sound at the player at volume 1 and, while the second channel is
// silent, another on it at 0.4; the overlay timer is set to 2.
TEST_F(HealthWorld, HitPlaysTwoSoundsAndSetsTheOverlay) {
    health->ApplyDamage(10);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].rfind("pain_", 0) == 0 &&
                sounds[0].find(" 1.0 on One shot audio") != std::string::npos)
        << sounds[0];
    EXPECT_TRUE(sounds[1].rfind("pain_", 0) == 0 && sounds[1].find(" 0.4 on HitSounds") != std::string::npos)
        << sounds[1];
    EXPECT_FLOAT_EQ(health->OverlayTime(), 2.0f);
    sounds.clear();
    health->ApplyDamage(10); // the second channel still plays: only the one-shot
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("One shot audio"), std::string::npos);
}

// Falls: the damage is whole (PlayerController hands over 5 x 12 = 60 for a 12-unit fall); the
// hurting-fall clip plays on the player's own source unless the fall is more than what is left,
// and a fall of exactly what is left still kills.
TEST_F(HealthWorld, FallDamageSoundsAndDeathThreshold) {
    health->PlayerFallDamage(60);
    EXPECT_FLOAT_EQ(health->hitPoints, 140.0f); // 200 - 60
    EXPECT_FLOAT_EQ(health->OverlayTime(), 4.0f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], "fall_damage 1.0 once on Player");
    Frames(1);
    EXPECT_GT(AngleFromRest(*viewKick), 0.5f); // both pivots kicked
    EXPECT_GT(AngleFromRest(*weaponKick), 0.5f);

    struct Case {
        float hp;
        int fall;
        const char* clip;
        bool dead;
    } cases[] = {{60, 60, "fall_damage", true}, {59, 60, "heartbeat", true}, {61, 60, "fall_damage", false}};
    for (const Case& c : cases) {
        health->hitPoints = c.hp;
        sounds.clear();
        health->PlayerFallDamage(c.fall);
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0].substr(0, sounds[0].find(' ')), c.clip) << "hp " << c.hp;
        EXPECT_EQ(health->hitPoints <= 0.0f, c.dead) << "hp " << c.hp;
    }
}

// Regeneration at regenerationSpeed per second, never above the maximum; a value set above it
// is cut back in the next frame; the dead do not regenerate. 8 frames of 0.125 s = 1 s.
TEST_F(HealthWorld, RegenerationCappedAtTheMaximum) {
    struct Case {
        float hp;
        float speed;
        int frames;
        float expected;
    } cases[] = {
        {150, 10, 8, 160},    // 8 x 0.125 x 10 = 10 points
        {195, 10, 8, 200},    // would reach 205: capped
        {199.5f, 10, 1, 200}, // one frame of 1.25 points: capped
        {250, 10, 1, 200},    // set above the maximum (the console): cut back
        {0, 10, 8, 0},        // dead
        {-3, 10, 8, -3},      // dead
    };
    for (const Case& c : cases) {
        health->hitPoints = c.hp;
        health->regenerationSpeed = c.speed;
        Frames(c.frames);
        EXPECT_FLOAT_EQ(health->hitPoints, c.expected) << "from " << c.hp;
    }
    health->maximumHitPoints = 230; // a skill raised it: regeneration goes on to the new cap
    health->hitPoints = 200;
    Frames(8);
    EXPECT_FLOAT_EQ(health->hitPoints, 210.0f);
}

// The overlay timer: 2 after a hit, 4 after a hurting fall, down by the frame time to 0 or just
// past it; alpha = time - 0.5 every frame.
TEST_F(HealthWorld, OverlayTimerAfterAHitAndAFall) {
    EXPECT_FLOAT_EQ(health->alpha, -0.5f); // nothing yet
    health->ApplyDamage(10);
    std::vector<float> alphas;
    for (int i = 0; i < 18; ++i) {
        Frames(1);
        alphas.push_back(health->alpha);
    }
    EXPECT_FLOAT_EQ(alphas[0], 1.375f); // 2 - 0.125 - 0.5
    EXPECT_FLOAT_EQ(alphas[3], 1.0f);   // 2 - 0.5 - 0.5: the HUD image fades out from here
    EXPECT_FLOAT_EQ(alphas[11], 0.0f);  // 2 - 1.5 - 0.5
    EXPECT_FLOAT_EQ(alphas[15], -0.5f); // time reached exactly 0 after 16 frames
    EXPECT_FLOAT_EQ(alphas[17], -0.5f); // and stays
    health->PlayerFallDamage(20);
    Frames(8);
    EXPECT_FLOAT_EQ(health->alpha, 2.5f); // 4 - 1 - 0.5: full HUD opacity for 1.5 s
    Time::SetTimeScale(0.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(health->alpha, 2.5f); // paused: the timer stands
}

// A kick eases its pivot to the full angle over its time, and after it both pivots return to
// rest: each frame the view pivot keeps (1 - dt x returnSpeed x 0.5) = 0.875 of its angle and
// the weapon pivot (1 - dt x returnSpeed x 0.25) = 0.9375.
// ClimbEffect(2) kicks 40 degrees of roll over 0.6 s: t steps by 0.125 / 0.6 = 0.2083, the first
// step inside the call, so after frames 1, 2, 3 the roll is 16.67, 25, 33.33 degrees and after
// frame 4 (t clamped to 1) the full 40; the routine ends at frame 5.
TEST_F(HealthWorld, KicksReachTheirAngleAndReturnToRest) {
    health->ClimbEffect(2);
    EXPECT_NEAR(AngleFromRest(*viewKick), 8.333f, 1e-3f);
    const float during[] = {16.667f, 25.0f, 33.333f, 40.0f};
    for (float expected : during) {
        Frames(1);
        EXPECT_NEAR(AngleFromRest(*viewKick), expected, 1e-2f);
        EXPECT_NEAR(AngleFromRest(*weaponKick), expected, 1e-2f);
    }
    for (int n = 1; n <= 16; ++n) {
        Frames(1);
        EXPECT_NEAR(AngleFromRest(*viewKick), 40.0f * std::pow(0.875f, static_cast<float>(n)), 1e-2f) << n;
        EXPECT_NEAR(AngleFromRest(*weaponKick), 40.0f * std::pow(0.9375f, static_cast<float>(n)), 1e-2f) << n;
    }
    // After 2 s of rest: 40 x 0.875^16 = 4.72 and 40 x 0.9375^16 = 14.24 degrees (checked above).
    // A soft landing (random yaw, at most about 4.5 degrees) is gone within 0.05 degrees on the
    // view pivot 6 s later (0.875^41 = 0.004 after the 1 s kick) and 0.3 on the weapon pivot.
    viewKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
    weaponKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
    health->Grounded(1);
    Frames(48);
    EXPECT_LT(AngleFromRest(*viewKick), 0.05f);
    EXPECT_LT(AngleFromRest(*weaponKick), 0.3f);
}

// The kicks of falls, landings, climbs and hits, each on its own pivot with its own angles and
// time; the return to rest is switched off so each kick shows alone. With 0.125 s frames the
// fraction after the call and n frames is min(1, (n + 1) x 0.125 / time): a fall kick (0.3 s)
// ends after 2 frames, the landing's view kick (0.3 / 0.3 = 1 s) after 7 and its weapon kick
// (0.3 x 2 = 0.6 s) after 4, the first climb kick (0.3 s) after 2. The end turn is (pitch,
// yaw, roll) with the yaw drawn in [-limit, limit]; a hit turns its weapon pivot by nothing and
// holds it there for kbtime against anything else.
TEST_F(HealthWorld, KickAnglesAndTimesOfFallsLandingsAndClimbs) {
    health->returnSpeed = 0.0f;
    struct Case {
        const char* name;
        void (*call)(HealthControllerPlayer&);
        bool view; // the view pivot, else the weapon pivot
        float pitch, yawLimit, roll, time;
    } cases[] = {
        {"fall view", [](HealthControllerPlayer& h) { h.PlayerFallDamage(20); }, true, 10, 6, 0, 0.3f},
        {"fall weapon", [](HealthControllerPlayer& h) { h.PlayerFallDamage(20); }, false, 10, 6, 0, 0.3f},
        {"landing view", [](HealthControllerPlayer& h) { h.Grounded(1); }, true, 10.0f / 3, 3, 0, 1.0f},
        {"landing weapon", [](HealthControllerPlayer& h) { h.Grounded(1); }, false, 10.0f / 3, 3, 0, 0.6f},
        {"prone landing view", [](HealthControllerPlayer& h) { h.Grounded(2); }, true, 10.0f / 3, 3, 0, 1.0f},
        {"climb 1 view", [](HealthControllerPlayer& h) { h.ClimbEffect(1); }, true, 40, 6, 0, 0.3f},
        {"climb 1 weapon", [](HealthControllerPlayer& h) { h.ClimbEffect(1); }, false, 40, 6, 0, 0.3f},
        {"climb 2 weapon", [](HealthControllerPlayer& h) { h.ClimbEffect(2); }, false, 0, 0, 40, 0.6f},
    };
    for (const Case& c : cases) {
        GameObject* pivot = c.view ? viewKick : weaponKick;
        viewKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
        weaponKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
        health->hitPoints = 200;
        c.call(*health);
        std::vector<float> angles{AngleFromRest(*pivot)};
        for (int n = 0; n < 10; ++n) {
            Frames(1);
            angles.push_back(AngleFromRest(*pivot));
        }
        const glm::vec3 end = QuatToEuler(pivot->transform.localRotation());
        auto signedDeg = [](float a) { return a > 180.0f ? a - 360.0f : a; };
        EXPECT_NEAR(signedDeg(end.x), c.pitch, 1e-2f) << c.name;
        EXPECT_LE(std::abs(signedDeg(end.y)), c.yawLimit + 1e-3f) << c.name;
        EXPECT_NEAR(signedDeg(end.z), c.roll, 1e-2f) << c.name;
        for (int n = 0; n < 10; ++n) {
            const float fraction = std::min(1.0f, static_cast<float>(n + 1) * 0.125f / c.time);
            EXPECT_NEAR(angles[n], fraction * angles.back(), 2e-2f) << c.name << " after " << n << " frames";
        }
    }
    // A hit: the weapon pivot, turned by a recoil, stays where it was for kbtime (3 frames of
    // 0.125 cover 0.3 s) even with the return to rest on, then comes back.
    health->returnSpeed = 2.0f;
    weaponKick->transform.SetLocalRotation(AngleAxis(20, {1, 0, 0}));
    health->ApplyDamage(10);
    Frames(2);
    EXPECT_NEAR(AngleFromRest(*weaponKick), 20.0f, 1e-3f);
    Frames(2);
    EXPECT_LT(AngleFromRest(*weaponKick), 19.0f); // 20 x 0.9375 = 18.75 after the first free frame
}

// Soft landings: on the feet the landing clip plays at the player at 0.1 and the footsteps
// landing routine starts as a routine of the health component (it stops with the player); prone
// the body clip plays on the player's own source at 0.8 and no steps.
TEST_F(HealthWorld, SoftLandingSoundsAndFootsteps) {
    GameObject& feet = world.CreateObject("Feet"); // not under the player, to tell the owners apart
    auto* steps = feet.AddComponent<TestFootSteps>();
    health->footStepScript = steps;
    health->Grounded(1);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], "land 0.1 on One shot audio");
    EXPECT_EQ(steps->steps, 1);
    Frames(1); // 0.125 s: the second step
    EXPECT_EQ(steps->steps, 2);

    sounds.clear();
    health->Grounded(2);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], "land_body 0.8 once on Player");
    EXPECT_EQ(steps->steps, 2);

    // The routine is the health's: switching the footstep component off does not stop it,
    // switching the player off does.
    health->Grounded(1);
    steps->SetEnabled(false);
    player->SetActive(false);
    player->SetActive(true);
    Frames(2);
    EXPECT_EQ(steps->steps, 3);
}

// The third climb kick turns by (15, r, 10) with r a whole number from -5 to 4, drawn for each
// pivot. With no return to rest the pivots end exactly on that turn after the 0.5 s kick.
TEST_F(HealthWorld, ClimbKickYawIsAWholeNumberFromMinusFiveToFour) {
    health->returnSpeed = 0.0f;
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i) {
        viewKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
        weaponKick->transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
        health->ClimbEffect(3);
        Frames(5); // 0.625 s
        for (GameObject* pivot : {viewKick, weaponKick}) {
            int match = 99;
            for (int r = -6; r <= 5; ++r)
                if (AngleBetween(pivot->transform.localRotation(),
                                 EulerToQuat({15.0f, static_cast<float>(r), 10.0f})) < 1e-3f)
                    match = r;
            ASSERT_NE(match, 99) << "no whole yaw";
            seen.push_back(match);
        }
    }
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), -5);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 4);
}

// The shake writes random turns into the view kick pivot, which is brought back to rest, so no
// shake leaves the view tilted. The rig may still name another object as the one that shakes
// (the weapon holder, which nothing brings back); it never moves.
TEST_F(HealthWorld, ShakeNeverLeavesTheViewTilted) {
    health->kickGO3 = weaponHolder;
    health->OnStart(); // as at first activation with that wiring
    EXPECT_EQ(health->kickGO3.Get(), viewKick);
    dt = 1.0 / 60.0;
    player->GetComponent<AudioSource>()->StartRoutine(health->Shake(1.0f)); // the caller owns it
    float peak = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        peak = std::max(peak, AngleFromRest(*viewKick));
    }
    EXPECT_GT(peak, 0.5f); // it did shake
    EXPECT_EQ(weaponHolder->transform.localRotation(), glm::quat(1, 0, 0, 0));
    // Return to rest keeps (1 - 1/60) of the angle per frame: after 6 s about e^-6 = 0.0025 of it.
    Frames(360);
    EXPECT_LT(AngleFromRest(*viewKick), 0.1f) << "peak " << peak;
}

// The shake's amplitude: f starts at 1 and loses 0.125 / 0.5 = 0.25 a frame, a = f / 50, so the
// call and the next two frames add at most 0.015, 0.01 and 0.005 to each of x, y, z of the
// pivot's world rotation (three draws each); at the third frame f = 0 (a = 0, nothing drawn) and
// the routine ends. With the return to rest off nothing else turns the pivot.
TEST_F(HealthWorld, ShakeAmplitudeFadesOverItsTime) {
    health->returnSpeed = 0.0f;
    Random expected = EngineRandom();
    glm::quat before = viewKick->transform.rotation();
    health->StartRoutine(health->Shake(0.5f));
    const float amplitude[] = {0.015f, 0.01f, 0.005f, 0.0f, 0.0f};
    for (int n = 0; n < 5; ++n) {
        const glm::quat now = viewKick->transform.rotation();
        // Normalising after the addition moves each part by no more than about a^2 more.
        const float a = amplitude[n];
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(now[i] - before[i]), a + 4 * a * a + 1e-6f) << "frame " << n << " part " << i;
        if (a > 0.0f) {
            EXPECT_NE(now, before) << "frame " << n;
            for (int i = 0; i < 3; ++i)
                expected.Range(-a, a);
        }
        EXPECT_EQ(EngineRandom().State(), expected.State()) << "frame " << n;
        before = now;
        Frames(1);
    }
}

// At time scale 0 the shake has no amplitude: nothing turns and no random number is drawn.
TEST_F(HealthWorld, ShakeWhilePausedMovesNothing) {
    Time::SetTimeScale(0.0f);
    const uint64_t before = EngineRandom().State();
    health->StartRoutine(health->Shake(0.5f));
    Frames(10);
    EXPECT_EQ(viewKick->transform.localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(EngineRandom().State(), before);
}

// Death: the ragdoll template replaces the player in his pose and with his velocity, the player
// object is switched off, and the dead ignore further hits. Without a replacement nothing
// happens. The velocity comes from the player's rigid body if he has one, else from the mover.
struct DeathWorld : HealthWorld {
    Template* ragdoll = nullptr;
    void SetUp() override {
        HealthWorld::SetUp();
        ASSERT_TRUE(SceneLoader::Install(world));
        std::string error;
        ragdoll = SceneLoader::LoadTemplate("PlayerRagdoll", error);
        ASSERT_NE(ragdoll, nullptr) << error;
        Physics::SetGravity({0, 0, 0}); // the player moves at a constant velocity until he dies
    }
    void TearDown() override {
        Physics::SetGravity({0, -9.81f, 0});
        HealthWorld::TearDown();
    }
    GameObject* Ragdoll() { return world.FindByName("PlayerRagdoll"); }
};

TEST_F(DeathWorld, NoReplacementNoDeath) {
    health->ApplyDamage(500);
    EXPECT_LE(health->hitPoints, 0.0f);
    EXPECT_TRUE(player->activeSelf());
    EXPECT_EQ(Ragdoll(), nullptr);
}

TEST_F(DeathWorld, RagdollTakesOverPoseAndMoverVelocity) {
    player->AddComponent<CharacterMover>();
    player->AddComponent<TestPusher>()->velocity = {3, 0, 4};
    player->transform.SetRotation(AngleAxis(30, {0, 1, 0}));
    look->transform.SetLocalPosition({0, -1.0f, 0});                // crouching
    viewKick->transform.SetLocalRotation(AngleAxis(20, {1, 0, 0})); // looking down, kicked
    health->deadReplacement = ragdoll;
    Frames(3);
    const glm::vec3 velocity = player->GetComponent<CharacterMover>()->velocity();
    ASSERT_NEAR(glm::length(velocity - glm::vec3(3, 0, 4)), 0.0f, 1e-3f);
    const glm::vec3 headAt = look->transform.position();
    const glm::quat cameraTurn = viewKick->transform.rotation();
    const glm::vec3 playerAt = player->transform.position();

    health->ApplyDamage(500);
    sounds.clear();
    EXPECT_FALSE(player->activeSelf());
    GameObject* dead = Ragdoll();
    ASSERT_NE(dead, nullptr);
    EXPECT_NEAR(glm::distance(dead->transform.position(), playerAt), 0.0f, 1e-5f);
    EXPECT_LT(AngleBetween(dead->transform.rotation(), AngleAxis(30, {0, 1, 0})), 1e-3f);
    GameObject* head = dead->FindChild("MouseControl");
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(glm::distance(head->transform.position(), headAt), 0.0f, 1e-5f); // the crouched head height
    GameObject* kick = head->FindChild("kickGO");
    ASSERT_NE(kick, nullptr);
    EXPECT_LT(AngleBetween(kick->transform.rotation(), cameraTurn), 1e-3f); // the same view
    GameObject* camera = dead->FindDescendant("MouseControl/kickGO/CameraHolder/MainCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->tag, "MainCamera");
    EXPECT_NEAR(
        glm::distance(
            camera->transform.position(),
            player->FindDescendant("MouseControl/kickGO/CameraHolder/MainCamera")->transform.position()),
        0.0f, 1e-5f);
    for (const char* part : {"", "MouseControl"}) {
        GameObject* o = *part ? dead->FindChild(part) : dead;
        Ref<Rigidbody> body = o->GetComponent<Rigidbody>();
        ASSERT_TRUE(body) << part;
        EXPECT_NEAR(glm::length(body->velocity() - velocity), 0.0f, 1e-3f) << part;
        EXPECT_TRUE(body->useGravity);
    }

    health->ApplyDamage(500); // dead: nothing more
    EXPECT_EQ(sounds.size(), 0u);
    std::vector<GameObject*> ragdolls;
    world.ForEachObject([&](GameObject& o) {
        if (o.name == "PlayerRagdoll")
            ragdolls.push_back(&o);
    });
    EXPECT_EQ(ragdolls.size(), 1u);

    // 0.5 s on, every part has flown on with the player's velocity, legs included (they were
    // not matched by name, the ragdoll hands them the body's velocity at first activation).
    Frames(4);
    for (const char* part : {"LegLeft", "LegRight", "MouseControl"}) {
        GameObject* o = dead->FindChild(part);
        EXPECT_GT(glm::dot(o->GetComponent<Rigidbody>()->velocity(), glm::vec3(3, 0, 4)), 10.0f) << part;
    }
    EXPECT_GT(dead->transform.position().z - playerAt.z,
              1.0f); // 4 units/s x 0.5 s = 2, give or take the joints
}

TEST_F(DeathWorld, RagdollTakesTheRigidbodyVelocityAndFallsUnderGravity) {
    Rigidbody* body = player->AddComponent<Rigidbody>();
    body->useGravity = false;
    health->deadReplacement = ragdoll;
    Frames(1);
    body->SetVelocity({0, 0, -6});
    Physics::SetGravity({0, -9.81f, 0});
    health->PlayerFallDamage(250);
    ASSERT_NE(Ragdoll(), nullptr);
    EXPECT_EQ(sounds.front(), "heartbeat 1.0 on One shot audio"); // more than he had: the deadly fall
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "death 1.0 on One shot audio"), sounds.end());
    Ref<Rigidbody> root = Ragdoll()->GetComponent<Rigidbody>();
    EXPECT_NEAR(root->velocity().z, -6.0f, 1e-3f);
    const float y0 = Ragdoll()->transform.position().y;
    Frames(4); // 0.5 s of free fall: 9.81 x 0.5^2 / 2 = 1.23 units down
    EXPECT_NEAR(Ragdoll()->transform.position().y, y0 - 1.23f, 0.1f);
}

// The kill zone kills a player who walks into it through any armour; other tagged objects with
// health are left alone, and so is a player without health.
TEST_F(DeathWorld, KillZoneThroughAnyArmour) {
    GameObject& zone = world.CreateObject("KillZone");
    zone.transform.SetPosition({0, 1, 4});
    auto* box = zone.AddComponent<BoxCollider>();
    box->size = {4, 4, 2};
    box->isTrigger = true;
    box->Rebuild();
    zone.AddComponent<DamagePlayer>();
    player->AddComponent<CharacterMover>();
    auto* pusher = player->AddComponent<TestPusher>();

    struct Case {
        int armour;
        float hp;
    } cases[] = {{0, 200}, {3, 200}, {9999, 200}, {9800, 200}, {20000, 250}};
    for (const Case& c : cases) {
        player->transform.SetPosition({0, 1, 0});
        health->protectFromDamage = c.armour;
        health->hitPoints = c.hp;
        pusher->velocity = {0, 0, 8};
        Frames(8); // 1 s at 8 units/s: well inside by then
        EXPECT_LE(health->hitPoints, 0.0f) << "armour " << c.armour;
        pusher->velocity = {0, 0, 0};
        player->transform.SetPosition({0, 1, -10}); // out, so the next case enters again
        Frames(2);
    }
    health->hitPoints = 250;
    EXPECT_EQ(DamagePlayer::KillDamage(*health), 20250); // 20000 armour + 250 points
    health->protectFromDamage = 9800;
    health->hitPoints = 200;
    EXPECT_EQ(DamagePlayer::KillDamage(*health), 10000); // exactly enough: 200 = 10000 - 9800

    player->tag = "Untagged";
    player->transform.SetPosition({0, 1, 0});
    health->protectFromDamage = 0;
    health->hitPoints = 200;
    pusher->velocity = {0, 0, 8};
    Frames(8);
    EXPECT_FLOAT_EQ(health->hitPoints, 200.0f);
}

} // namespace
} // namespace dz
