#include "game/player/MouseLook.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// One turn is taken off beyond ±360, then the limits clamp.
TEST(ClampAngle, Table) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {-400.0f, -360.0f, 360.0f, -40.0f},  // -400 + 360
        {370.0f, -90.0f, 85.0f, 10.0f},      // 370 - 360, inside the pitch limits
        {100.0f, -90.0f, 85.0f, 85.0f},      // clamped to the upper limit
        {-100.0f, -90.0f, 85.0f, -90.0f},    // clamped to the lower limit
        {360.0f, -360.0f, 360.0f, 360.0f},   // exactly one turn stays
        {-720.0f, -360.0f, 360.0f, -360.0f}, // only one turn is taken off
        {45.0f, -20.0f, 40.0f, 40.0f},       // the prone pair
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MouseLookNew::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(JSmouseLookNew::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    }
}

TEST(ScreenLock, AlwaysReadsLocked) {
    ScreenLock::SetLockCursor(false);
    EXPECT_TRUE(ScreenLock::lockCursor());
}

} // namespace
} // namespace dz

// The plain look and the camera holder's clips, on objects made here and driven by scripted input.
#include "app/EngineSetup.h"
#include "engine/anim/Animation.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "game/player/AnimationsCamera.h"
#include "game/player/PlayerController.h"

namespace dz {
namespace {

struct LookRig {
    EngineRuntime runtime{EngineOptions{true, nullptr}};
    World& world = runtime.GetWorld();
    ScriptedInput& input = runtime.Input().Script();
};

// Yaw turns about the object's own up by the axis x sensitivityX, with no limit; pitch is
// clamped and written as -rotationY about x (positive rotationY looks up); nothing moves while
// the cursor is free.
TEST(JSmouseLookNew, TurnsOnlyWithTheCursorLocked) {
    LookRig rig;
    GameObject& yaw = rig.world.CreateObject("Yaw");
    auto* yawLook = yaw.AddComponent<JSmouseLookNew>();
    yawLook->axes = RotationAxes2::MouseX;
    yawLook->sensitivityX = 10;
    GameObject& pitch = rig.world.CreateObject("Pitch");
    auto* pitchLook = pitch.AddComponent<JSmouseLookNew>();
    pitchLook->axes = RotationAxes2::MouseY;
    pitchLook->sensitivityY = 10;
    pitchLook->minimumY = -30;
    pitchLook->maximumY = 25;

    rig.input.SetAxis("Mouse X", 1.0f);
    rig.input.SetAxis("Mouse Y", 1.0f);
    rig.world.RunFrame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(yaw.transform.localEulerAngles().y, 0.0f) << "turned with the cursor free";

    Input::SetCursorLocked(true);
    for (int i = 0; i < 4; ++i)
        rig.world.RunFrame(1.0 / 60.0);
    EXPECT_NEAR(yaw.transform.localEulerAngles().y, 40.0f, 1e-3f);            // 4 frames x 1 x 10
    EXPECT_FLOAT_EQ(pitchLook->rotationY, 25.0f);                             // 40 clamped to the upper limit
    EXPECT_NEAR(pitch.transform.localEulerAngles().x, 360.0f - 25.0f, 1e-3f); // looking up
    Input::SetCursorLocked(false);
}

// The run clip plays one cycle in 0.5 s whatever its length; idle stops it.
TEST(AnimationsCamera, RunCycleLastsHalfASecondAndIdleStopsIt) {
    LookRig rig;
    GameObject& holder = rig.world.CreateObject("CameraHolder");
    auto* anim = holder.AddComponent<Animation>();
    for (const char* name : {"CameraRun", "IdleAnimation"})
        if (ClipPtr clip = ClipLibrary::Instance().Get(name))
            anim->AddClip(clip);
    auto* cams = holder.AddComponent<AnimationsCamera>();
    rig.world.RunFrame(1.0 / 60.0);
    ASSERT_NE(anim->State("CameraRun"), nullptr) << "data/animations/CameraRun.json is missing";
    cams->CameraRunAnim();
    const ClipState* run = anim->State("CameraRun");
    EXPECT_FLOAT_EQ(run->Length() / run->speed, 0.5f);
    EXPECT_TRUE(anim->IsPlaying("CameraRun"));
    cams->CameraIdleAnim();
    EXPECT_FALSE(anim->IsPlaying("CameraRun"));
    EXPECT_TRUE(anim->IsPlaying("IdleAnimation"));
}

// The wall-jump sounds are the player's one-shot sounds: they follow the game clock, so in slow
// motion (time scale 0.5) they play at pitch 0.5, like the health sounds.
TEST(PlayerController, JumpSoundsPitchFollowsTheTimeScale) {
    LookRig rig;
    GameObject& player = rig.world.CreateObject("Player");
    auto* controller = player.AddComponent<PlayerController>();
    Time::SetTimeScale(0.5f);
    AudioSource* source = controller->PlayJumpSounds({}, glm::vec3(1, 2, 3), 0.5f);
    Time::SetTimeScale(1.0f);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->gameObject().name, "One shot audio");
    EXPECT_FLOAT_EQ(source->pitch, 0.5f);
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
}

} // namespace
} // namespace dz
