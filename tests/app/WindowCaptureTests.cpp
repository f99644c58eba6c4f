// The real game in a real X window (run under Xvfb), driven by synthetic X input through the XTest
// extension, as a player's mouse and keyboard would: mouse look keeps turning past the screen's
// edge, Escape gives the cursor back, and a click into the game takes it again without firing;
// on the mission map the keys open the parachute, steer its glide and pause the level.
#include "app/GameLoop.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/store/StoreSystem.h"
#include "engine/video/FullScreenVideo.h"
#include "game/flow/LevelManager.h"
#include "game/player/PlayerController.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

// Last: Xlib's macros (None, True, Status...) must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace dz {
namespace {

struct RealWindow : ::testing::Test {
    std::string scene = "training";
    Display* display = nullptr;
    std::unique_ptr<GameSession> game;
    GameObject* player = nullptr;
    float yaw = 0.0f;
    bool fired = false;  // "Fire1" read as held or pressed in any frame stepped so far
    bool jumped = false; // "Jump" likewise

    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "no XTest extension";
        GameOptions options;
        options.scene = scene;
        game = std::make_unique<GameSession>(options);
        ASSERT_TRUE(game->Ready()) << game->Error();
        ASSERT_NE(game->Window(), nullptr);
        Steps(20); // the window maps and the scene loads
        player = game->GetWorld().FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        PointerTo(0.5f, 0.5f);
        Steps(5);
        yaw = player->transform.localEulerAngles().y;
    }
    void TearDown() override {
        game.reset();
        if (display)
            XCloseDisplay(display);
    }

    // Steps frames and returns how far the player turned (degrees, signed, summed frame by frame
    // so that passing 360 does not hide a turn).
    float Steps(int n) {
        float turned = 0.0f;
        for (int i = 0; i < n; ++i) {
            game->Step();
            fired = fired || Input::GetButton("Fire1") || Input::GetButtonDown("Fire1");
            jumped = jumped || Input::GetButton("Jump");
            if (!player)
                continue;
            const float now = player->transform.localEulerAngles().y;
            turned += std::remainder(now - yaw, 360.0f);
            yaw = now;
        }
        return turned;
    }
    // Moves the X pointer to a point of the window (fractions of its size).
    void PointerTo(float fx, float fy) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(game->Window(), &x, &y);
        SDL_GetWindowSize(game->Window(), &w, &h);
        XTestFakeMotionEvent(display, -1, x + static_cast<int>(fx * w), y + static_cast<int>(fy * h),
                             CurrentTime);
        XFlush(display);
    }
    // Moves the mouse right by `frames` × about 12.5 pixels, one motion per frame, and returns
    // the turn. (Alternating step sizes: two equal raw motions with one time stamp count once.)
    float MoveRight(int frames) {
        float turned = 0.0f;
        for (int i = 0; i < frames; ++i) {
            XTestFakeRelativeMotionEvent(display, 12 + i % 2, 0, CurrentTime);
            XFlush(display);
            turned += Steps(1);
        }
        return turned + Steps(3);
    }
    void Key(KeySym key) {
        const ::KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XFlush(display);
        Steps(3);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        Steps(3);
    }
};

TEST_F(RealWindow, MouseLookPastTheScreenEdgeThenEscapeAndAClickBack) {
    ASSERT_TRUE(Input::CursorLocked()) << "playing starts with the mouse on the view";
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    // 250 frames of 12.5 pixels: 3125 pixels, far past the 640 from the centre to the screen's
    // edge. At 0.1 axis units a pixel and 2 x sensitivity 2 degrees a unit that is 0.4 degrees a
    // pixel, 1250 degrees in all; a pointer stopped at the edge would give at most 256.
    const float turned = MoveRight(250);
    EXPECT_GT(turned, 900.0f) << turned;
    EXPECT_LT(turned, 1400.0f);

    Key(XK_Escape);
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_NEAR(MoveRight(20), 0.0f, 1e-3f) << "a free cursor does not turn the view";

    // A click into the game takes the cursor again; it is not a shot.
    PointerTo(0.5f, 0.5f);
    Steps(3);
    fired = false;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    Steps(5);
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    Steps(5);
    EXPECT_FALSE(fired) << "the click that took the cursor fired the gun";
    EXPECT_GT(MoveRight(20), 50.0f) << "mouse look is back";
}

// With the touch controls forced on and the cursor free, a mouse press on the touch JUMP button
// (lower right) holds "Jump", stays with the interface (the cursor is not taken) and never turns
// the view, even when the mouse moves while the button is held.
TEST_F(RealWindow, AMouseClickOnATouchButtonNeverTurnsTheView) {
    game->Input().SetTouchControlsMode(TouchControlsMode::On);
    Key(XK_Escape);
    ASSERT_FALSE(Input::CursorLocked());
    // The button: anchored at the lower right, 60 in from the edges, 120 x 90 at the canvas'
    // 1280 x 720 reference, which the 1280 x 720 window shows at scale 1.
    PointerTo(1100.0f / 1280.0f, 1.0f - 105.0f / 720.0f);
    Steps(3);
    jumped = fired = false;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    float turned = Steps(3);
    for (int i = 0; i < 10; ++i) {
        XTestFakeRelativeMotionEvent(display, 2 + i % 2, 0, CurrentTime);
        XFlush(display);
        turned += Steps(1);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    turned += Steps(5);
    EXPECT_TRUE(jumped) << "the touch button held Jump";
    EXPECT_FALSE(fired);
    EXPECT_FALSE(Input::CursorLocked()) << "a click on a control is the control's";
    EXPECT_NEAR(turned, 0.0f, 1e-3f);
}

// The mission map's level 0 in a window: the drop.
struct MissionWindow : RealWindow {
    MissionWindow() { scene = "mission"; }
    // Steps until the game clock has moved on by `seconds` (frames take what the window takes).
    void StepFor(double seconds) {
        const double end = Time::GameTime() + seconds;
        for (int i = 0; i < 2000 && Time::GameTime() < end; ++i)
            Steps(1);
    }
    void Hold(KeySym key, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
        XFlush(display);
    }
};

TEST_F(MissionWindow, SpaceOpensTheParachuteWSpeedsItsGlideEscapePauses) {
    // Level 0 whatever the test folder's store held.
    EngineStore().SetInt("SelectedLevel", 0);
    World& world = game->GetWorld();
    player = nullptr; // the training scene's player goes with its scene
    ASSERT_TRUE(world.LoadSceneNow(world.SceneFileOf("mission")));
    // Level 0 is a drop: its intro flight plays first (while the game stands still), when the
    // build has made the film.
    for (int i = 0; i < 20000 && FullScreenVideo::Playing(); ++i)
        Steps(1);
    ASSERT_FALSE(FullScreenVideo::Playing()) << "the intro flight never ended";
    Steps(3);
    player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    yaw = player->transform.localEulerAngles().y;
    StepFor(2.0); // the level's start, then more than the second of free fall the canopy waits for
    Ref<PlayerController> controller = player->GetComponent<PlayerController>();
    ASSERT_TRUE(controller);
    ASSERT_FALSE(controller->grounded) << "level 0 starts in the air";
    Key(XK_space);
    StepFor(0.3);
    EXPECT_TRUE(controller->parachute) << "Space opened no parachute";
    LevelManager* level = LevelManager::m_instance.Get();
    ASSERT_NE(level, nullptr);
    ASSERT_FALSE(level->m_levels.empty());
    EXPECT_TRUE(level->m_levels[0]->Parashot);

    // Under the canopy the glide goes 4 m/s ahead, 12 with W held.
    const float z0 = player->transform.position().z;
    StepFor(1.0);
    const float idle = player->transform.position().z - z0;
    Hold(XK_w, true);
    StepFor(0.2);
    const float z1 = player->transform.position().z;
    StepFor(1.0);
    const float pushed = player->transform.position().z - z1;
    Hold(XK_w, false);
    EXPECT_GT(idle, 2.0f);
    EXPECT_GT(pushed, idle * 2.0f) << "W did not speed the glide: " << idle << " then " << pushed;

    EXPECT_GT(MoveRight(20), 20.0f) << "the mouse turns the view under the canopy";

    Key(XK_Escape); // pauses the level (and frees the cursor)
    EXPECT_TRUE(level->m_Paused);
    EXPECT_EQ(LevelManager::m_CurrentPanel, 0);
    Key(XK_Escape);
    EXPECT_FALSE(level->m_Paused);
}

} // namespace
} // namespace dz
