/*
 * Drives an InputSystem from its ScriptedInput and checks what the static Input calls then report.
 * The script's changes are only staged: they reach the reads at the next BeginFrame, so the tests
 * change the script, run a frame and then read. Edges such as GetKeyDown and one-frame values such
 * as mouse movement last until the frame after, which makes the number of Frame() calls between
 * two checks part of what is tested. The tests near the end drop the fixture to sample through a
 * World, or to read with no system at all.
 */
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

namespace dz {
namespace {

constexpr double kDt = 0.02; // ramps move 0.06 per frame at 3 per second

// GoogleTest builds a new fixture for each test, so held keys and half-finished ramps do not carry
// over from one test to the next.
struct InputFixture : ::testing::Test {
    InputSystem input;
    // Refers into input, so it must stay declared after it: members are initialised in declaration
    // order.
    ScriptedInput& script = input.Script();
    InputFixture() {
        input.UseScript();
        // The static Input calls carry no system argument and answer from the current system, so
        // this has to happen before a test reads anything.
        input.MakeCurrent();
    }
    void Frame(double dt = kDt) { input.BeginFrame(dt); }
    void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
};

// Each frame moves the smoothed value by 3 × 0.02 = 0.06, while the raw value jumps straight to
// its target. One frame gives 0.06 and five give 0.30.
TEST_F(InputFixture, KeyAxisRampsUpAtSensitivityAndBackAtGravity) {
    script.Hold("D");
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.06f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    Frames(4);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.30f, 1e-5f);
    // 25 frames in total would add up to 1.5, so the exact 1.0 below shows the ramp being cut off
    // at its target.
    Frames(20);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f) << "the ramp stops at full deflection";
    script.Release("D");
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.94f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    // With the release frame above this makes 17 steps, or 1.02 of fall from 1.0. The value must
    // stop at exactly 0 and not cross to −0.02.
    Frames(16);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputFixture, RampFollowsRealTimeNotFrameCount) {
    // The same second of holding reads the same at 30 and at 120 frames per second.
    script.Hold("W");
    // Ten frames of 1/30 s are a third of a second, in which a ramp of 3 per second just reaches
    // 1.0. The 40 frames of 1/120 s below cover the same time.
    Frames(10, 1.0 / 30.0);
    const float slow = Input::GetAxis("Vertical");
    script.Release("W");
    // 1.2 seconds without the key is ample for the axis to fall back to 0, so the second
    // measurement starts where the first did.
    Frames(60);
    script.Hold("W");
    Frames(40, 1.0 / 120.0);
    EXPECT_NEAR(Input::GetAxis("Vertical"), slow, 1e-4f);
    EXPECT_NEAR(slow, 1.0f, 1e-4f);
}

TEST_F(InputFixture, ReversalSnapsToZeroBeforeRampingTheOtherWay) {
    script.Hold("D");
    Frames(10);
    ASSERT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-5f);
    script.Release("D");
    script.Hold("A");
    // Without the snap, one step from 0.6 toward the other side would read 0.54.
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.06f, 1e-5f) << "snap to 0, then one step of −0.06";
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    // Both held: the target is 0 and the value falls back at gravity.
    script.Hold("D");
    // The value stands at −0.06, so a single gravity step of 0.06 brings it back to 0.
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputFixture, ButtonsAndKeysReportHeldPressedAndReleasedEdges) {
    // The three reads are taken together, so each check also proves that the other two states are
    // not set by mistake.
    struct Reads {
        bool held, down, up;
    };
    auto button = [] {
        return Reads{Input::GetButton("Jump"), Input::GetButtonDown("Jump"), Input::GetButtonUp("Jump")};
    };
    auto key = [] {
        return Reads{Input::GetKey("Space"), Input::GetKeyDown("Space"), Input::GetKeyUp("Space")};
    };
    auto expect = [](Reads r, bool held, bool down, bool up, const char* what) {
        EXPECT_EQ(r.held, held) << what;
        EXPECT_EQ(r.down, down) << what;
        EXPECT_EQ(r.up, up) << what;
    };
    // An idle frame first gives the press below a frame without the key to form its edge against.
    Frame();
    expect(button(), false, false, false, "idle");
    script.Hold("Space");
    Frame();
    expect(button(), true, true, false, "first held frame");
    expect(key(), true, true, false, "first held frame (key)");
    Frame();
    expect(button(), true, false, false, "still held");
    script.Release("Space");
    Frame();
    expect(button(), false, false, true, "released");
    expect(key(), false, false, true, "released (key)");
    Frame();
    expect(button(), false, false, false, "idle again");
}

// Press needs no matching Release: the key is down for the first frame, gives its up edge in the
// second and is quiet in the third.
TEST_F(InputFixture, PressHoldsForExactlyOneFrame) {
    script.Press("R");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("R"));
    EXPECT_TRUE(Input::GetKey("R"));
    Frame();
    EXPECT_FALSE(Input::GetKey("R"));
    EXPECT_TRUE(Input::GetKeyUp("R"));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp("R"));
}

// Hold accepts key names and button names. A key passes through the bindings and raises the
// buttons bound to it, but a button held by name does not work back to a key.
TEST_F(InputFixture, HoldingAKeyHoldsItsButtonsButHoldingAButtonHoldsOnlyIt) {
    script.Hold("Mouse0");
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // No frame runs before the next Hold, so Fire1 stays held across the change. Only
    // GetMouseButton(0) tells the two ways of holding it apart.
    script.ReleaseAll();
    script.Hold("Fire1");
    script.Hold("Jump");
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetMouseButton(0)) << "a button is not its key";
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_FALSE(Input::GetKey("Space"));
}

TEST_F(InputFixture, TouchAndPadControlsRaiseTheirButtonsAndKeys) {
    // A null column is not checked; it does not claim that the control raises nothing of that
    // kind.
    struct Case {
        const char* control;
        const char* button; // or null
        const char* key;    // or null
    };
    const Case cases[] = {
        {"JumpButton", "Jump", "Space"},
        {"FireButton", "Fire1", "Mouse0"},
        {"ZoomButton", "Fire2", "Mouse1"},
        {"GrenadeButton", nullptr, "G"},
        {"MeleeButton", nullptr, "Q"},
        {"CrouchButton", "Crouch", nullptr},
        {"ReloadButton", nullptr, "R"},
        {"UseButton", nullptr, "E"},
        {"PauseButton", nullptr, "Escape"},
        {"Pad A", "Jump", "Space"},
        {"Pad X", nullptr, "R"},
        {"Pad Start", nullptr, "Escape"},
        {"Pad RightTrigger", "Fire1", "Mouse0"},
        // Pad controls by their own names, as a scenario writes them.
        {"DPadUp", "Navigate Up", "E"},
        {"RightTrigger", "Fire1", "Mouse0"},
        {"LeftShoulder", nullptr, "G"},
        {"Start", nullptr, "Escape"},
    };
    for (const Case& c : cases) {
        // Several controls share a target, such as JumpButton and "Pad A" for Jump. Without
        // letting go and sampling a frame in between, Jump would still be held and the second
        // control would give no new down edge.
        script.ReleaseAll();
        Frame();
        // Hold returns false for a name it does not know, so a misspelt control stops here instead
        // of failing later as a missing button.
        ASSERT_TRUE(script.Hold(c.control)) << c.control;
        Frame();
        if (c.button) {
            EXPECT_TRUE(Input::GetButtonDown(c.button)) << c.control << " → " << c.button;
        }
        if (c.key) {
            EXPECT_TRUE(Input::GetKeyDown(c.key)) << c.control << " → " << c.key;
        }
    }
}

// A scripted axis bypasses the ramp: the smoothed and raw reads both give the set value from the
// first frame on.
TEST_F(InputFixture, SetAxisReadsExactlyUntilChanged) {
    script.SetAxis("Vertical", 0.5f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.5f);
    Frames(3);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
    script.SetAxis("Mouse Y", 4.0f); // a fast swipe: mouse axes are not clamped
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 4.0f);
    // The axis drops to 0 at once; a gravity step from 0.5 would have left 0.44.
    script.ClearAxis("Vertical");
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(InputFixture, TouchStickReadsItsDeflectionPastTheDeadZone) {
    script.SetTouchStick("Joystick", 0.55f, -1.0f);
    Frame();
    // Dead zone 0.1, rescaled: (0.55 − 0.1) / 0.9 = 0.5.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), -1.0f, 1e-5f);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f) << "held until changed";
    // 0.05 lies inside the dead zone of 0.1, so the read is exactly 0 and not a small remainder.
    script.SetTouchStick("Joystick", 0.05f, 0.0f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // The canvas' own stick feeds the same axis while the script's is let go.
    script.SetTouchStick("Joystick", 0.0f, 0.0f);
    // This goes to the system itself rather than the script, by the stick's index in the input
    // map.
    input.SetTouchStick(input.Map().TouchStickIndex("Joystick"), {0.0f, 1.0f});
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-5f);
}

// A scripted pad reads as a real one: the left stick through its dead zone, its Y inverted
// (pads report down as positive), the right stick as a turn rate, a trigger past the threshold as
// its button too, all held until changed.
TEST_F(InputFixture, ScriptedPadAxesReadAsThePadsSticksAndTriggers) {
    ASSERT_TRUE(script.SetPadAxis("LeftX", 0.595f));
    ASSERT_TRUE(script.SetPadAxis("LeftY", -1.0f));
    ASSERT_TRUE(script.SetPadAxis("RightX", 2.0f)); // clamped to full deflection
    ASSERT_TRUE(script.SetPadAxis("RightTrigger", 0.8f));
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f) << "(0.595 - 0.19) / 0.81";
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-5f) << "stick pushed up walks forward";
    // Full deflection turns at 60 per second, so a frame of 0.02 s gives 1.2. The 2.0 set above
    // would read higher if it were not clamped.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 60.0f * static_cast<float>(kDt), 1e-4f);
    EXPECT_NEAR(Input::GetAxis("Throttle"), (0.8f - 0.19f) / 0.81f, 1e-4f) << "through the same dead zone";
    EXPECT_TRUE(Input::GetButton("Fire1")) << "the trigger pulled past the threshold fires";
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-5f) << "held until changed";
    script.SetPadAxis("LeftY", 0.1f); // inside the dead zone
    // 0.3 is past the dead zone of 0.19 but too weak a pull to count as the button, so Fire1 lets
    // go.
    script.SetPadAxis("RightTrigger", 0.3f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Fire1"));
    // An unknown axis and a NaN are both refused: each call returns false and logs one warning.
    LogCapture capture;
    EXPECT_FALSE(script.SetPadAxis("Wheel", 1.0f));
    EXPECT_FALSE(script.SetPadAxis("LeftX", NAN));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
    // ReleaseAll clears stick and trigger deflection too, not just keys and buttons.
    script.ReleaseAll();
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
}

TEST_F(InputFixture, MouseAxesAreMovementTimesSensitivityAtAnyFrameRate) {
    input.SetCursorLocked(true); // mouse look reads the movement only with the cursor locked
    script.MoveMouse(40.0f, -25.0f);
    script.Scroll(-1.0f);
    // The sensitivity of 0.1 turns 40 of movement into 4.0. The frames of 0.1 s and 0.001 s must
    // agree, because the movement is already a distance and not a speed.
    Frame(0.1);
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 4.0f, 1e-5f) << "unclamped, never × frame time";
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -2.5f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), -0.1f, 1e-6f);
    script.MoveMouse(40.0f, 0.0f);
    Frame(0.001);
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 4.0f, 1e-5f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "movement belongs to one frame";
    // Dragging on the touch look area turns the view the same way.
    input.AddTouchDrag(input.Map().TouchStickIndex("Look"), {30.0f, 0.0f});
    Frame();
    // The drag uses the same factor: 30 × 0.1 = 3.0.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-5f);
}

// The touch controls show after touch input and hide after keys, mouse or pad; a setting forces
// them either way. Held keys do not count again: only a new press, movement or a pad in use.
TEST_F(InputFixture, TouchControlsFollowTheDeviceUsedLast) {
    Frame();
    EXPECT_FALSE(input.TouchControlsShown()) << "a desktop starts with keys and mouse";
    // The steps build on each other and must keep their order: W goes down in the third and is
    // still held when the touch button brings the controls back.
    struct Step {
        const char* what;
        std::function<void(ScriptedInput&)> act;
        bool shown;
    };
    const Step steps[] = {
        {"a finger down", [](ScriptedInput& s) { s.TouchDown(1, 100, 100); }, true},
        {"the finger only held", [](ScriptedInput&) {}, true},
        {"a key press", [](ScriptedInput& s) { s.Hold("W"); }, false},
        {"a touch button", [](ScriptedInput& s) { s.Press("JumpButton"); }, true},
        {"the key still held", [](ScriptedInput&) {}, true},
        {"mouse movement", [](ScriptedInput& s) { s.MoveMouse(3, 0); }, false},
        {"a touch stick", [](ScriptedInput& s) { s.SetTouchStick("Joystick", 0.5f, 0.0f); }, true},
        {"a pad button",
         [](ScriptedInput& s) {
             // The stick is let go in the same step, so the pad is the only device in use in that
             // frame.
             s.SetTouchStick("Joystick", 0.0f, 0.0f);
             s.Hold("Pad A");
         },
         false},
    };
    for (const Step& st : steps) {
        st.act(script);
        Frame();
        EXPECT_EQ(input.TouchControlsShown(), st.shown) << st.what;
    }
    // A mode change shows at once, without a new frame.
    input.SetTouchControlsMode(TouchControlsMode::On);
    EXPECT_TRUE(input.TouchControlsShown());
    // The last device was the pad, so this touch must be noted even while the controls are forced
    // on. That is why Auto shows them again below.
    script.TouchDown(2, 10, 10);
    Frame();
    input.SetTouchControlsMode(TouchControlsMode::Off);
    EXPECT_FALSE(input.TouchControlsShown()) << "forced off after touch";
    input.SetTouchControlsMode(TouchControlsMode::Auto);
    EXPECT_TRUE(input.TouchControlsShown());
}

TEST_F(InputFixture, InternedIdsAndNamesReadTheSame) {
    static const InputId kHorizontal("Horizontal"), kFire1("Fire1"), kE("E");
    script.Hold("D");
    script.Hold("Mouse0");
    script.Hold("E");
    // Three frames leave the axis at 0.18, in mid-ramp, so the comparison is not between two zeros
    // or two capped values.
    Frames(3);
    EXPECT_EQ(Input::GetAxis(kHorizontal), Input::GetAxis("Horizontal"));
    EXPECT_TRUE(Input::GetButton(kFire1));
    EXPECT_TRUE(Input::GetKey(kE));
    // KeyFromName gives a result that may be empty. It is dereferenced unchecked here because "E"
    // is a known key.
    EXPECT_TRUE(Input::GetKey(*KeyFromName("E")));
    EXPECT_EQ(InputId("Fire1"), kFire1);
    EXPECT_EQ(kFire1.Name(), "Fire1");
}

TEST_F(InputFixture, UnknownNamesReadNothingAndAreLoggedOnce) {
    LogCapture log;
    Frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
        EXPECT_FALSE(Input::GetButton("Fire9"));
        EXPECT_FALSE(Input::GetKey("NoSuchKey"));
    }
    // Nine failed reads of three names leave three warnings, so a bad name read each frame does
    // not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains("no axis named 'Sideways'"));
    // The script's setters report a bad name or value by returning false. The NaN is refused
    // although "Horizontal" is a real axis.
    EXPECT_FALSE(script.Hold("Fire9"));
    EXPECT_FALSE(script.SetAxis("Horizontal", NAN));
    EXPECT_FALSE(script.SetTouchStick("Nowhere", 1.0f, 0.0f));
}

TEST_F(InputFixture, FingersAndMouseBecomePointersWithEdges) {
    script.SetMousePosition(100.0f, 50.0f);
    script.TouchDown(3, 10.0f, 20.0f);
    Frame();
    // The reference is used only until the next Frame(); the later checks fetch the list again.
    const auto& p = input.Record().pointers;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].id, kMousePointerId);
    EXPECT_EQ(p[0].position, glm::vec2(100.0f, 50.0f));
    EXPECT_EQ(p[1].id, 3);
    EXPECT_TRUE(p[1].pressed && p[1].held);
    script.TouchUp(3);
    Frame();
    // The lifted finger stays listed for one more frame, so that its released edge can be seen.
    ASSERT_EQ(input.Record().pointers.size(), 2u);
    EXPECT_TRUE(input.Record().pointers[1].released);
    Frame();
    EXPECT_EQ(input.Record().pointers.size(), 1u) << "a lifted finger is gone the frame after";
}

// As a world system the input is sampled before any component's frame call sees it.
struct ReadsJump : Component {
    // Gets one entry per update: 1 if Jump went down in that frame, otherwise 0.
    std::vector<int> seen;
    void OnUpdate() override { seen.push_back(Input::GetButtonDown("Jump") ? 1 : 0); }
};
DZ_REGISTER_COMPONENT(ReadsJump)

TEST(InputInWorld, SampledAtFrameBeginWithRealTime) {
    World world;
    InputSystem input;
    input.UseScript();
    input.MakeCurrent();
    // From here RunFrame samples the input, so the test makes no BeginFrame call of its own.
    world.AddSystem(&input);
    auto* reader = world.CreateObject("Reader").AddComponent<ReadsJump>();
    Time::SetTimeScale(0.0f); // paused: key axes still ramp on real time
    input.Script().Press("Space");
    input.Script().Hold("D");
    world.RunFrame(0.02);
    world.RunFrame(0.02);
    // The time scale is global, so it is put back before the checks to keep later tests from
    // running paused.
    Time::SetTimeScale(1.0f);
    // Two entries show that OnUpdate still runs at time scale 0, and that the press is seen in the
    // first frame only.
    EXPECT_EQ(reader->seen, (std::vector<int>{1, 0}));
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.12f, 1e-5f);
    // The world was given the address of a local that is destroyed before it, so the system has to
    // be taken out first.
    world.RemoveSystem(&input);
}

// Uses no fixture, so no system is current. The assert stops the test if one was left registered,
// since the zeros would then prove nothing.
TEST(InputWithoutSystem, ReadsAreZero) {
    ASSERT_EQ(InputSystem::Current(), nullptr);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::CursorLocked());
}

} // namespace
} // namespace dz
