/*
 * Feeds hand-made SDL events to InputDevices and checks what the game then reads through Input and
 * the InputSystem record. Events gather in the devices until BeginFrame turns them into that
 * frame's state, so a test sends events, runs a frame and then reads. The input system must be
 * made current first, because the static Input calls go through it. The later tests follow the
 * cursor lock: what frees it, what takes it back and which clicks the game must not see. One test
 * goes through SDL's own event queue with a virtual pad.
 */
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/input/InputSystem.h"

#include <SDL.h>
#include <cstdio>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Gives W a letter that disagrees with its position, so a reader that went by keysym.sym instead
// of the scancode would fail the W test.
SDL_Event Key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    // On AZERTY the key at W's position types Z; the game must not care.
    e.key.keysym.sym = sc == SDL_SCANCODE_W ? SDLK_z : SDL_GetKeyFromScancode(sc);
    return e;
}

SDL_Event PadButton(int pad, SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

// SDL axis values run from -32768 to 32767, so value has to fit in 16 bits; a larger number would
// be changed by the cast.
SDL_Event PadAxisEvent(int pad, SDL_GameControllerAxis a, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

// Joins the devices to an input system without opening a window. The 800 by 600 size is what the
// expected pointer positions come from: SDL counts y from the top, so y 150 reads as 600 - 150 =
// 450.
struct DevicesFixture : ::testing::Test {
    InputSystem input;
    InputDevices devices;
    DevicesFixture() {
        input.SetSource(&devices);
        input.MakeCurrent();
        devices.SetScreenSize(800, 600);
    }
    void Frame() { input.BeginFrame(0.02); }
};

TEST_F(DevicesFixture, KeysAreReadByPositionNotLetter) {
    devices.HandleEvent(Key(SDL_SCANCODE_W, true));
    Frame();
    EXPECT_TRUE(Input::GetKey("W"));
    EXPECT_FALSE(Input::GetKey("Z"));
    EXPECT_GT(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(DevicesFixture, ATapWithinOneFrameIsStillSeen) {
    devices.HandleEvent(Key(SDL_SCANCODE_R, true));
    devices.HandleEvent(Key(SDL_SCANCODE_R, false));
    // Both events arrive before this frame, so looking at the key's final state alone would miss
    // the tap. The press shows now and the release is held over to the next frame.
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("R"));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp("R"));
    // Auto-repeat is no new press.
    devices.HandleEvent(Key(SDL_SCANCODE_E, true));
    Frame();
    SDL_Event repeat = Key(SDL_SCANCODE_E, true);
    // SDL sets repeat to non-zero on the presses it generates while a key is held, which is what
    // tells this event from a real second press.
    repeat.key.repeat = 1;
    devices.HandleEvent(repeat);
    Frame();
    EXPECT_TRUE(Input::GetKey("E"));
    EXPECT_FALSE(Input::GetKeyDown("E"));
}

TEST_F(DevicesFixture, MouseMovesUpwardAsPositiveYAndButtonsCountFromLeft) {
    Input::SetCursorLocked(true); // mouse look: the movement axes read only with the cursor locked
    Frame();                      // (the frame the lock changes drops its movement)
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 150;
    m.motion.xrel = 5;
    m.motion.yrel = -20; // SDL: up is negative
    devices.HandleEvent(m);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.x = 100;
    b.button.y = 150;
    devices.HandleEvent(b);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    w.wheel.preciseY = 1.0f;
    devices.HandleEvent(w);
    Frame();
    // The movement axes read 0.1 per pixel here: 20 pixels up give 2.0 and 5 to the right give
    // 0.5.
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), 2.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 0.5f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100.0f, 450.0f)) << "from the bottom-left";
    // The game counts left 0, right 1, middle 2, while SDL numbers the middle button 2 and the
    // right one 3, so the index has to be translated and not just shifted by one.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetButton("Fire2"));
    EXPECT_FALSE(Input::GetMouseButton(2));
}

TEST_F(DevicesFixture, LockingTheCursorDropsTheWarpMovement) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 400; // the warp to the window's centre
    Input::SetCursorLocked(true);
    // The movement comes after the lock is asked for but within the same frame, so it is thrown
    // away; if it counted, the axis would read 40.
    devices.HandleEvent(m);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    m.motion.xrel = 10;
    devices.HandleEvent(m);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-5f) << "later movement counts";
    EXPECT_TRUE(Input::CursorLocked());
}

TEST_F(DevicesFixture, PadButtonsSticksAndTriggersFeedTheMap) {
    devices.HandleEvent(PadButton(7, SDL_CONTROLLER_BUTTON_A, true));
    // SDL reports a stick pushed forward as negative, so the sign has to be flipped for Vertical
    // to read +1.
    devices.HandleEvent(PadAxisEvent(7, SDL_CONTROLLER_AXIS_LEFTY, -32767)); // stick pushed forward
    // The trigger is an axis, not a button: 30000 of 32767 is about 0.92 of its travel, enough to
    // count as holding Fire1.
    devices.HandleEvent(PadAxisEvent(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    devices.HandleEvent(PadAxisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, 3000)); // inside the dead zone
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetKeyDown("Space")) << "the pad's jump opens the parachute too";
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);
    // 3000 of 32767 is about 0.09 of full travel and must read as exactly 0, or a stick at rest
    // would make the player drift.
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(Input::GetButton("Fire1"));
}

TEST_F(DevicesFixture, UnpluggingAPadLetsGoOfEverythingItHeld) {
    devices.HandleEvent(PadButton(3, SDL_CONTROLLER_BUTTON_LEFTSTICK, true)); // sprint
    devices.HandleEvent(PadAxisEvent(3, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    Frame();
    ASSERT_TRUE(Input::GetButton("Sprint"));
    ASSERT_GT(Input::GetAxis("Horizontal"), 0.9f);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 3;
    LogCapture log;
    // No button-up or centred-stick event is sent, so the removal alone has to release Sprint and
    // bring the axis back to 0.
    devices.HandleEvent(removed);
    Frame();
    EXPECT_FALSE(Input::GetButton("Sprint"));
    EXPECT_TRUE(Input::GetButtonUp("Sprint"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(devices.ControllerCount(), 0);
}

TEST_F(DevicesFixture, FingersAndTypedTextReachTheRecord) {
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 9;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.25f; // SDL: from the top
    devices.HandleEvent(f);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "é!");
    devices.HandleEvent(t);
    Frame();
    const auto& p = input.Record().pointers;
    // Entry 0 is the mouse and the finger follows it. Finger positions are fractions of the
    // screen: 0.25 of 800 is 200, and 600 - 0.25 * 600 is 450.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].position, glm::vec2(200.0f, 450.0f)) << "from the bottom-left, in pixels";
    EXPECT_TRUE(p[1].pressed && p[1].held);
    EXPECT_FALSE(p[0].held) << "a finger is not the mouse";
    EXPECT_EQ(Input::InputString(), "é!");
    f.type = SDL_FINGERUP;
    devices.HandleEvent(f);
    Frame();
    // A lifted finger stays in the record for the frame that reports its release, while typed text
    // lasts a single frame.
    EXPECT_TRUE(input.Record().pointers[1].released);
    EXPECT_EQ(Input::InputString(), "");
}

TEST_F(DevicesFixture, LosingFocusReleasesHeldKeys) {
    devices.HandleEvent(Key(SDL_SCANCODE_LSHIFT, true));
    Frame();
    ASSERT_TRUE(Input::GetButton("Sprint"));
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Once another window has the focus, the key's release may not arrive here; without letting go
    // now, Shift would stay down and the player would keep sprinting.
    devices.HandleEvent(f);
    Frame();
    EXPECT_FALSE(Input::GetButton("Sprint"));
}

// A virtual controller through SDL's own game controller API: plugged in, pressed, pulled out.
TEST_F(DevicesFixture, VirtualControllerHotPlug) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // SDL turns the virtual pad's state into events during the update, so the update has to run
    // before the queue is drained.
    auto pump = [&] {
        SDL_Event e;
        SDL_GameControllerUpdate();
        while (SDL_PollEvent(&e))
            devices.HandleEvent(e);
    };
    {
        LogCapture log;
        pump();
        EXPECT_TRUE(log.Contains("game controller connected"));
    }
    ASSERT_EQ(devices.ControllerCount(), 1);
    // SDL finds a joystick by instance id once it has been opened, so a non-null result shows that
    // the devices opened the pad when it was connected.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_X, 1);
    pump();
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("R")) << "the pad's reload";
    {
        LogCapture log;
        // X is still held when the pad goes, so the removal itself has to cause the key-up of R
        // checked below.
        SDL_JoystickDetachVirtual(index);
        pump();
        EXPECT_TRUE(log.Contains("disconnected"));
    }
    Frame();
    EXPECT_EQ(devices.ControllerCount(), 0);
    EXPECT_TRUE(Input::GetKeyUp("R"));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The mouse in a window: taken for mouse look while playing, given back on Escape, on focus loss
// and while a panel asks for it; a click into the game takes it again without firing.
struct CaptureFixture : DevicesFixture {
    // The base constructor has already connected the devices. The extra frame uses up the one in
    // which the lock changes, whose movement is dropped; without it the first Turn would read 0.
    CaptureFixture() {
        devices.SetCursorCapture(true);
        input.SetCursorLocked(true);
        Frame();
    }
    void Move(int dx) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = 400;
        m.motion.y = 300;
        m.motion.xrel = dx;
        devices.HandleEvent(m);
    }
    void Button(bool down, int x = 400, int y = 300) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.x = x;
        b.button.y = y;
        devices.HandleEvent(b);
    }
    // Runs a frame on the press and leaves the release for the caller's next frame.
    void Escape() {
        devices.HandleEvent(Key(SDL_SCANCODE_ESCAPE, true));
        Frame();
        devices.HandleEvent(Key(SDL_SCANCODE_ESCAPE, false));
    }
    // Turns by 10 pixels in a frame: reads 1 while the mouse looks, 0 while the cursor is free.
    float Turn() {
        Move(10);
        Frame();
        return Input::GetAxis("Mouse X");
    }
};

TEST_F(CaptureFixture, EscapeAndFocusLossFreeTheCursorAndAClickTakesItBackUnfired) {
    ASSERT_TRUE(Input::CursorLocked());
    EXPECT_NEAR(Turn(), 1.0f, 1e-5f);
    Escape();
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_EQ(Turn(), 0.0f) << "a free cursor does not turn the view";
    // The click that takes the cursor back is not a shot, neither while held nor when it comes up.
    Button(true);
    Frame();
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::GetButtonDown("Fire1"));
    EXPECT_FALSE(Input::GetButton("Fire1"));
    // A second frame with the button still down: the swallowed press must not surface later as a
    // hold.
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    Button(false);
    Frame();
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
    EXPECT_NEAR(Turn(), 1.0f, 1e-5f);
    // The next click fires.
    Button(true);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    Button(false);
    Frame();
    // Another window took the focus.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    devices.HandleEvent(focus);
    Frame();
    EXPECT_FALSE(Input::CursorLocked());
    Button(true);
    Button(false); // a quick click within one frame counts as well
    Frame();
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::GetButton("Fire1"));
    // The release of a click made within one frame shows up a frame late, so the swallowing has to
    // outlast the frame that took the cursor.
    Frame();
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
}

TEST_F(CaptureFixture, AClickOnAnInterfaceControlStaysWithTheInterface) {
    // Controls cover the left eighth of the screen (pixels from the bottom-left).
    input.SetPointerOnInterface(this, [](glm::vec2 p) { return p.x < 100.0f; });
    Escape();
    // x 50 is below the limit of 100, so the control owns this click; the later one at 500 lies
    // outside and takes the cursor.
    Button(true, 50, 300);
    Frame();
    EXPECT_FALSE(Input::CursorLocked()) << "the click was the control's";
    ASSERT_FALSE(input.Record().pointers.empty());
    EXPECT_TRUE(input.Record().pointers.front().pressed) << "the interface still gets the press";
    EXPECT_FALSE(Input::GetButton("Fire1")) << "but the gun does not";
    Button(false, 50, 300);
    Frame();
    Button(true, 500, 300);
    Frame();
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::GetButton("Fire1"));
    input.ClearPointerOnInterface(this);
}

TEST_F(CaptureFixture, PanelsAskForTheCursorFreeUntilTheLastOneGoes) {
    // The addresses of these variables tell the two panels apart; their values play no part.
    int pause = 0, failed = 0;
    input.RequestCursorFree(&pause, true);
    Frame();
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_EQ(Turn(), 0.0f);
    Button(true);
    Frame();
    EXPECT_FALSE(Input::CursorLocked()) << "a click on a panel does not take the cursor";
    EXPECT_FALSE(Input::GetButton("Fire1"));
    Button(false);
    input.RequestCursorFree(&failed, true);
    input.RequestCursorFree(&failed, true); // asking twice is asking once
    input.RequestCursorFree(&pause, false);
    Frame();
    EXPECT_FALSE(Input::CursorLocked());
    // Escape while the panel shows (it opened the pause panel), then the panel goes: back to play.
    Escape();
    // Withdrawing the last request brings the lock back at once, before a frame runs, and the
    // Escape pressed meanwhile must not keep the cursor free.
    input.RequestCursorFree(&failed, false);
    EXPECT_TRUE(Input::CursorLocked());
    Frame();
    EXPECT_NEAR(Turn(), 1.0f, 1e-5f);
}

TEST(CursorLock, AScriptOrOffscreenSourceKeepsTheLockItIsGiven) {
    InputSystem input;
    input.UseScript();
    input.MakeCurrent();
    input.SetCursorLocked(true);
    input.Script().Press("Escape");
    input.BeginFrame(0.02);
    EXPECT_TRUE(Input::CursorLocked()) << "only a real window's Escape lets go";
    input.SetCursorLocked(false);
    // In a window with cursor capture this press could be taken as the click that recaptures the
    // cursor; from a script it has to leave the lock alone and reach Fire1.
    input.Script().Press("Mouse0");
    input.BeginFrame(0.02);
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_TRUE(Input::GetButtonDown("Fire1")) << "nothing is swallowed";
    int panel = 0;
    // The lock asked for and the panel's request are kept apart: the request hides the lock, and
    // withdrawing it brings the lock back without another SetCursorLocked.
    input.SetCursorLocked(true);
    input.RequestCursorFree(&panel, true);
    EXPECT_FALSE(Input::CursorLocked()) << "a panel frees it for any source";
    input.RequestCursorFree(&panel, false);
    EXPECT_TRUE(Input::CursorLocked());
}

} // namespace
} // namespace dz
