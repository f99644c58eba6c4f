// The player's full-body clips (AnimationsNew) on a small rig: a player with a character mover
// moved by hand each 1/64 s frame (so its measured and its mover's velocity are what the test
// says), its posture record, and a body of hips and spine below it with one clip per name.

#include "engine/anim/Animation.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "game/player/PlayerController.h"
#include "game/weapons/AnimationsNew.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace dz::test {
namespace {

using nlohmann::json;

constexpr double kDt = 1.0 / 64.0;

// Every clip holds the hips and the spine; the jump clips move the hips from x = 0 at their start
// to x = 1 at their end, so the sampled pose says where in the clip the body is.
ClipPtr BodyClip(const std::string& name, bool jump) {
    json hips = jump ? json::array({{0, 0, 1, 0}, {1, 1, 1, 0}}) : json::array({{0, 0, 1, 0}, {1, 0, 1, 0}});
    return ClipFromJson(
        json{{"name", name},
             {"length", 1.0},
             {"wrapMode", jump ? "clampforever" : "loop"},
             {"tracks", json::array({{{"path", "Hips"}, {"position", hips}},
                                     {{"path", "Hips"}, {"rotation", json::array({{0, 0, 0, 0}})}},
                                     {{"path", "Hips/Spine"}, {"rotation", json::array({{0, 0, 0, 0}})}}})}},
        name);
}

struct BodyRig : ::testing::Test {
    World world;
    GameObject* player = nullptr;
    CharacterMover* mover = nullptr;
    PlayerController* con = nullptr;
    GameObject* hips = nullptr;
    GameObject* spine = nullptr;
    Animation* clips = nullptr;
    AnimationsNew* body = nullptr;
    AnimationsShadowNew* shadow = nullptr; // the shadow body's rig: a head, an aim pivot and target
    GameObject* head = nullptr;
    GameObject* aimPivot = nullptr;
    GameObject* aimTarget = nullptr;

    virtual bool Shadow() const { return false; }
    void SetUp() override {
        Time::SetTimeScale(1.0f);
        player = &world.CreateObject("Player");
        player->transform.SetPosition({0, 50, 0});
        mover = player->AddComponent<CharacterMover>();
        con = player->AddComponent<PlayerController>();
        con->SetEnabled(false); // only the posture record: the test moves the player
        con->grounded = true;
        con->state = PlayerController::kStanding;
        GameObject& model = world.CreateObject("Body", player);
        hips = &world.CreateObject("Hips", &model);
        spine = &world.CreateObject("Spine", hips);
        clips = model.AddComponent<Animation>();
        clips->playAutomatically = false;
        if (Shadow()) {
            shadow = model.AddComponent<AnimationsShadowNew>();
            body = shadow;
            head = &world.CreateObject("Head", spine);
            aimPivot = &world.CreateObject("AimPivot", player);
            aimTarget = &world.CreateObject("AimTarget", aimPivot);
            shadow->aimPivot = aimPivot;
            shadow->aimTarget = aimTarget;
            shadow->spineRot = spine;
            shadow->spineRot3 = head;
            shadow->maxAngle = 40;
        } else {
            body = model.AddComponent<AnimationsNew>();
        }
        const char* names[] = {"idle",       "walk",       "back",       "left",        "right",
                               "run",        "jumpRun",    "jumpStand",  "turn",        "crouch",
                               "crouchWalk", "crouchBack", "crouchLeft", "crouchRight", "prone"};
        for (const char* n : names)
            clips->AddClip(BodyClip(n, std::string(n).starts_with("jump")));
        body->idleAnim = "idle";
        body->walkForward = "walk";
        body->walkBackwards = "back";
        body->strafeLeft = "left";
        body->strafeRight = "right";
        body->runForward = "run";
        body->runJump = "jumpRun";
        body->standingJump = "jumpStand";
        body->turnAnim = "turn";
        body->crouchIdle = "crouch";
        body->crouchWalkForward = "crouchWalk";
        body->crouchWalkBackwards = "crouchBack";
        body->crouchWalkLeft = "crouchLeft";
        body->crouchWalkRight = "crouchRight";
        body->proneIdle = "prone";
        body->controller = mover;
        body->anim = clips;
        body->con = con;
        body->palyer = player;
        body->rootBone = hips;
        body->upperBodyBone = spine;
        world.RunFrame(kDt);
    }
    // Moves the player at `velocity` (its own axes) for n frames.
    void Move(glm::vec3 velocity, int n) {
        for (int i = 0; i < n; ++i) {
            mover->Move(player->transform.rotation() * velocity * static_cast<float>(kDt));
            world.RunFrame(kDt);
        }
    }
    std::string Leading() const {
        const ClipState* s = clips->Leading();
        return s ? s->name : "";
    }
    float Yaw(const GameObject& o) const {
        const float y = o.transform.eulerAngles().y;
        return y > 180 ? y - 360 : y;
    }
};

// Local direction of travel from the facing, atan2(x, z): forward-left −45°, back-right 135°...
TEST_F(BodyRig, LegsTwistTowardADiagonalWhileTheChestKeepsFacing) {
    struct Case {
        glm::vec3 velocity;
        const char* clip;
        float twist;
    };
    const Case cases[] = {
        {{-3, 0, 3}, "walk", -45}, {{3, 0, 3}, "walk", 45},   {{0.5f, 0, 3}, "walk", 0},
        {{3, 0, -3}, "back", -45}, {{-3, 0, -3}, "back", 45}, {{0, 0, -3}, "back", 0},
        {{-3, 0, 0}, "left", 0},   {{3, 0, 0}, "right", 0},   {{0, 0, 0}, "idle", 0},
    };
    player->transform.SetRotation(EulerToQuat({0, 30, 0})); // any facing: the angles are the player's own
    for (const Case& c : cases) {
        Move(c.velocity, 200);
        EXPECT_EQ(Leading(), c.clip) << c.velocity.x << ", " << c.velocity.z;
        EXPECT_NEAR(body->LegTwist(), c.twist, 0.05f) << c.velocity.x << ", " << c.velocity.z;
        // The hips (legs) turn by the twist from the facing; the spine (chest) is turned back.
        EXPECT_NEAR(DeltaAngle(30, Yaw(*hips)), c.twist, 0.1f) << c.velocity.x << ", " << c.velocity.z;
        EXPECT_NEAR(DeltaAngle(30, Yaw(*spine)), 0, 0.1f) << c.velocity.x << ", " << c.velocity.z;
    }
}

TEST_F(BodyRig, AtRunningSpeedNoBackwardOrSidewaysClipStarts) {
    Move({0, 0, 8}, 40);
    ASSERT_EQ(Leading(), "run");
    for (const glm::vec3 v :
         {glm::vec3(0, 0, -8), glm::vec3(-8, 0, 0), glm::vec3(8, 0, 0), glm::vec3(-5, 0, -6)}) {
        Move(v, 40);
        EXPECT_EQ(Leading(), "run") << "the clip before goes on at " << glm::length(v);
        EXPECT_FALSE(clips->IsPlaying("back") || clips->IsPlaying("left") || clips->IsPlaying("right"));
    }
    // Just under running speed the same directions start their clips.
    Move({0, 0, -6.9f}, 40);
    EXPECT_EQ(Leading(), "back");
    Move({-6.9f, 0, 0}, 40);
    EXPECT_EQ(Leading(), "left");
}

TEST_F(BodyRig, TheJumpClipsShowTheStartRisingAndTheEndFalling) {
    struct Case {
        float vertical;
        float at; // position in the clip, 0..1
    };
    // Inverse blend from 50 (0) to −50 (1), limited: +80 holds the start, −80 the end.
    const Case cases[] = {{50, 0}, {80, 0}, {25, 0.25f}, {0, 0.5f}, {-50, 1}, {-80, 1}};
    con->grounded = false;
    Move({0, 0, 0}, 60); // long enough for both cross-fades to finish
    for (const Case& c : cases) {
        Move({0, c.vertical, 0}, 2);
        EXPECT_EQ(body->LegTwistTarget(), 0.0f);
        // Set before the frame's advance: one frame (1/64 of the 1 s clip) on. The running jump's
        // quicker cross-fade is the later call each frame, so it leads; the standing one, set the
        // same, is faded out by it.
        EXPECT_EQ(Leading(), "jumpRun");
        EXPECT_NEAR(clips->State("jumpRun")->NormalizedTime(), c.at + 1.0f / 64.0f, 1e-4f) << c.vertical;
        EXPECT_NEAR(hips->transform.localPosition().x, std::min(1.0f, c.at + 1.0f / 64.0f), 0.01f)
            << "the pose shows it at " << c.vertical;
    }
    // Landing goes back to the ground clips.
    con->grounded = true;
    Move({0, 0, 3}, 40);
    EXPECT_EQ(Leading(), "walk");
}

TEST_F(BodyRig, PostureOffsetsAndTheProneAndCrouchClips) {
    body->standPos = {0, -1, -0.3f};
    body->crouchPos = {0, -1, -0.45f};
    body->pronePos = {0, -1, -0.9f};
    struct Case {
        int state;
        glm::vec3 velocity;
        const char* clip;
        glm::vec3 at;
    };
    const Case cases[] = {
        {PlayerController::kCrouching, {0, 0, 0}, "crouch", {0, -1, -0.45f}},
        {PlayerController::kCrouching, {0, 0, 1}, "crouchWalk", {0, -1, -0.45f}},
        {PlayerController::kCrouching, {0.5f, 0, 0}, "crouchRight", {0, -1, -0.45f}},
        {PlayerController::kProne, {0, 0, 0}, "prone", {0, -1, -0.9f}},
        {PlayerController::kProne, {0, 0, 1}, "prone", {0, -1, -0.9f}},
        {PlayerController::kStanding, {0, 0, 0}, "idle", {0, -1, -0.3f}},
    };
    for (const Case& c : cases) {
        con->state = c.state;
        Move(c.velocity, 200);
        EXPECT_EQ(Leading(), c.clip) << c.state;
        EXPECT_NEAR(glm::length(body->transform().localPosition() - c.at), 0, 1e-3f) << c.state;
    }
}

struct ShadowRig : BodyRig {
    bool Shadow() const override { return true; }
    // Aims `pitch` degrees up from the pivot.
    void Aim(float pitch) {
        const float r = glm::radians(pitch);
        aimTarget->transform.SetLocalPosition({0, 10 * std::sin(r), 10 * std::cos(r)});
    }
};

TEST_F(ShadowRig, ItsLayersSpeedsAndTheTurnOfTheSeenBody) {
    for (const char* clip : {"run", "jumpStand", "jumpRun", "turn"})
        EXPECT_EQ(clips->State(clip)->layer, AnimationsShadowNew::kUpperLayer) << clip;
    for (const char* clip : {"crouch", "crouchWalk", "crouchBack", "idle", "walk"})
        EXPECT_EQ(clips->State(clip)->layer, 0) << clip;
    EXPECT_EQ(clips->State("prone")->speed, 0.1f);
    EXPECT_EQ(clips->State("walk")->speed, 1.3f);
    // The turn is the seen body's, not measured again.
    GameObject& seen = world.CreateObject("Seen", player);
    AnimationsNew* other = seen.AddComponent<AnimationsNew>();
    other->SetEnabled(false);
    other->turnSpeed = 7;
    shadow->anims = other;
    world.RunFrame(kDt);
    EXPECT_EQ(shadow->turnSpeed, 7);
}

// The spine takes half the aim's pitch, the head all of it (our figures bend down about x, so
// aiming up is a negative x turn) and a third of it as a turn of the head; beyond maxAngle the
// bend stops; prone nothing bends.
TEST_F(ShadowRig, TheSpineBendsTowardTheAim) {
    struct Case {
        float pitch, aim;
    };
    for (const Case c : {Case{30, 30}, Case{-20, -20}, Case{60, 40}, Case{-75, -40}}) {
        Aim(c.pitch);
        Move({0, 0, 0}, 120);
        EXPECT_NEAR(shadow->aimAngleY, c.aim, 0.01f) << c.pitch;
        EXPECT_NEAR(DeltaAngle(0, spine->transform.eulerAngles().x), -c.aim * 0.5f, 0.05f) << c.pitch;
        EXPECT_NEAR(DeltaAngle(0, head->transform.eulerAngles().x), -c.aim, 0.05f) << c.pitch;
        EXPECT_NEAR(DeltaAngle(0, head->transform.localEulerAngles().y), -c.aim / 3.0f, 0.05f) << c.pitch;
    }
    con->state = PlayerController::kProne;
    const float held = shadow->aimAngleY;
    Aim(0);
    Move({0, 0, 0}, 30);
    EXPECT_EQ(shadow->aimAngleY, held) << "prone, the aim is not followed";
}

} // namespace
} // namespace dz::test
