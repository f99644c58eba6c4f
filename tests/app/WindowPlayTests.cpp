// The game played in a real X window (run under Xvfb) through its real devices, by the test
// player of tests/game/flow/PlayBot.h: with the keyboard and mouse (synthetic X input through
// XTest), with a pad (an SDL virtual game controller, seen by the game as a plugged-in pad) and
// with touch (SDL finger events on the on-screen controls). Each way the player wins the mission
// test level (into the car and out, the soldiers shot, into the helicopter, the completed panel
// and the store), and in the vehicles scene gets into the car and drives it off. The game runs
// with a fixed step of 1/60 s a frame (its option for recording a play), so a loaded machine's
// long frames do not hand the soldiers whole seconds between two looks of the player; the input
// still arrives as the window's own X and SDL events, and the player steers by what it sees.
#include "app/GameLoop.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "tests/game/flow/TestLevelPlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

// Last: Xlib's macros (None, True, Status...) must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace dz::test {
namespace {

struct WindowControls : Controls {
    std::unique_ptr<GameSession> game;
    int frames = 0;
    World& GetWorld() override { return game->GetWorld(); }
    void Frame() override {
        game->Step();
        ++frames;
    }
    // A point of the window in pixels from its top-left.
    glm::vec2 Size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(game->Window(), &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
};

// Keyboard and mouse through XTest: a look unit is 10 pixels of mouse movement.
struct KeysAndMouse : WindowControls {
    Display* display = nullptr;
    int flip = 0;
    void Look(float x, float y) override {
        int dx = static_cast<int>(std::lround(x * 10.0f)), dy = static_cast<int>(std::lround(-y * 10.0f));
        if (dx == 0 && dy == 0)
            return;
        // Two equal raw motions with one time stamp count once: alternate by a pixel.
        if ((flip ^= 1) && dx != 0)
            dx += dx > 0 ? 1 : -1;
        XTestFakeRelativeMotionEvent(display, dx, dy, CurrentTime);
        XFlush(display);
    }
    void Hold(const std::string& key, bool held) override {
        if (key == "Mouse0" || key == "Mouse1") {
            XTestFakeButtonEvent(display, key == "Mouse0" ? 1 : 3, held ? True : False, CurrentTime);
        } else {
            const KeySym sym = key == "Escape" ? XK_Escape : XStringToKeysym(Lower(key).c_str());
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), held ? True : False, CurrentTime);
        }
        XFlush(display);
    }
    static std::string Lower(std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
};

// A pad: SDL's virtual game controller. The right stick looks, the left stick walks, steps aside
// and drives, the right trigger fires (and is the throttle), the left one aims down the sights,
// D-pad up is E, X reloads.
struct Pad : WindowControls {
    SDL_Joystick* stick = nullptr;
    bool Attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return false;
        stick = SDL_JoystickOpen(index);
        return stick != nullptr;
    }
    ~Pad() override {
        if (stick)
            SDL_JoystickClose(stick);
    }
    void Axis(SDL_GameControllerAxis a, float v) {
        SDL_JoystickSetVirtualAxis(stick, a, static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    void Look(float x, float y) override {
        // The right stick turns at 60 look units a second at full tilt past its dead zone of
        // 0.19, so a frame turns by the tilt beyond the dead zone × 60 × its length: the tilt for
        // a look is worked out from the last frame's length (at a loaded machine's long frames a
        // fixed tilt would overshoot). A small look is a tilt just past the dead zone.
        const float perFullTilt = 60.0f * std::max(Time::UnscaledDeltaTime(), 1.0f / 240.0f);
        auto tilt = [&](float v) {
            return v == 0.0f ? 0.0f
                             : std::copysign(0.19f + 0.81f * std::min(1.0f, std::fabs(v) / perFullTilt), v);
        };
        Axis(SDL_CONTROLLER_AXIS_RIGHTX, tilt(x));
        Axis(SDL_CONTROLLER_AXIS_RIGHTY, tilt(-y));
    }
    void Hold(const std::string& key, bool held) override {
        if (key == "W")
            Axis(SDL_CONTROLLER_AXIS_LEFTY, held ? -1.0f : 0.0f);
        else if (key == "A" || key == "D")
            Axis(SDL_CONTROLLER_AXIS_LEFTX, held ? (key == "A" ? -1.0f : 1.0f) : 0.0f);
        else if (key == "Mouse1")
            Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, held ? 1.0f : 0.0f);
        else if (key == "Mouse0")
            Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, held ? 1.0f : 0.0f);
        else if (key == "E")
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, held);
        else if (key == "R")
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, held);
    }
    void Frame() override {
        WindowControls::Frame();
        Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.0f); // the look is given frame by frame
        Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0.0f);
    }
};

// Touch: fingers on the on-screen controls of the level canvas (laid out at 1152 × 648 for a
// 16:9 screen, so the window's pixels are the layout's × width / 1152), pushed as SDL finger
// events. The look area is dragged, the stick is pushed up to walk and aside to step, FIRE, ZOOM,
// USE and GAS are held (the rifle reloads itself when empty).
struct Touch : WindowControls {
    float layoutWidth = 1152.0f;
    std::map<std::string, glm::vec2> down; // finger name → where it is now (window pixels)
    glm::vec2 lookStart{0.0f};
    void Finger(const std::string& name, Uint32 type, glm::vec2 at, glm::vec2 moved = {0, 0}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = static_cast<SDL_FingerID>(std::hash<std::string>{}(name)&0xffff);
        const glm::vec2 size = Size();
        e.tfinger.x = at.x / size.x;
        e.tfinger.y = at.y / size.y;
        e.tfinger.dx = moved.x / size.x;
        e.tfinger.dy = moved.y / size.y;
        e.tfinger.pressure = 1.0f;
        e.tfinger.windowID = SDL_GetWindowID(game->Window());
        SDL_PushEvent(&e);
    }
    // A control anchored at the lower right (or lower left) by its layout offset to its centre.
    glm::vec2 FromCorner(float fromRight, float fromBottom, bool left = false) const {
        const float k = Size().x / layoutWidth;
        const glm::vec2 size = Size();
        return {left ? fromRight * k : size.x - fromRight * k, size.y - fromBottom * k};
    }
    void Press(const std::string& name, glm::vec2 at, bool held) {
        if (held && !down.count(name)) {
            Finger(name, SDL_FINGERDOWN, at);
            down[name] = at;
        } else if (!held && down.count(name)) {
            Finger(name, SDL_FINGERUP, down[name]);
            down.erase(name);
        }
    }
    void Look(float x, float y) override {
        const glm::vec2 d{x * 10.0f, -y * 10.0f}; // 0.1 look units a pixel
        if (!down.count("look")) {
            if (d == glm::vec2(0.0f))
                return;
            lookStart = {Size().x * 0.7f, Size().y * 0.35f};
            Press("look", lookStart, true);
            return;
        }
        glm::vec2& at = down["look"];
        if (glm::length(at - lookStart) > 150.0f) { // lift and put the finger back
            Press("look", at, false);
            return;
        }
        at += d;
        Finger("look", SDL_FINGERMOTION, at, d);
    }
    std::map<std::string, glm::vec2> pushes; // stick directions held, in window pixels
    void Hold(const std::string& key, bool held) override {
        if (key == "W" || key == "A" || key == "D") {
            const glm::vec2 push =
                key == "W" ? glm::vec2(0.0f, -90.0f) : glm::vec2(key == "A" ? -90.0f : 90.0f, 0.0f);
            if (held)
                pushes[key] = push;
            else
                pushes.erase(key);
            const glm::vec2 centre = FromCorner(150.0f, 150.0f, true);
            glm::vec2 sum{0.0f};
            for (const auto& [name, p] : pushes)
                sum += p;
            Press("stick", centre, false); // lifted and put down again pushed the new way
            if (!pushes.empty()) {
                Press("stick", centre, true);
                down["stick"] = centre + sum;
                Finger("stick", SDL_FINGERMOTION, down["stick"], sum);
            }
        } else if (key == "Mouse1") {
            Press("zoom", FromCorner(260.0f, 215.0f), held); // ZOOM
        } else if (key == "Mouse0") {
            Press("fire", FromCorner(120.0f, 215.0f), held); // FIRE (GAS in the car)
        } else if (key == "E") {
            Press("use", FromCorner(120.0f, 105.0f), held);
        }
    }
};

struct WindowPlay : ::testing::Test {
    Display* display = nullptr;
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "no XTest extension";
    }
    void TearDown() override {
        if (display)
            XCloseDisplay(display);
    }
    void Start(WindowControls& c, const char* scene, TouchControlsMode touch = TouchControlsMode::Off) {
        GameOptions options;
        options.scene = scene;
        options.touch = touch;
        options.fixedStep = 1.0 / 60.0;
        EngineStore().OpenTemporary(); // a fresh store: the level starts locked as on a first run
        c.game = std::make_unique<GameSession>(options);
        ASSERT_TRUE(c.game->Ready()) << c.game->Error();
        ASSERT_NE(c.game->Window(), nullptr);
        for (int i = 0; i < 60; ++i) // the window maps, the scene loads, the soldiers are placed
            c.Frame();
        EXPECT_NEAR(Time::GameTime(), 60.0 / 60.0, 1e-6) << "each frame steps 1/60 s, however long it took";
    }

    // The mission test level won: car, soldiers, helicopter, the completed panel and the store.
    void Win(WindowControls& c) {
        PlayBot bot(c);
        WinTheTestLevel(bot, c.frames);
        std::printf("won in %.1f s of play (%d frames)\n", c.frames / 60.0, c.frames);
    }

    // The vehicles scene: look down at the car, get in, hold the throttle; the car has moved.
    void DriveOff(WindowControls& c) {
        PlayBot bot(c);
        GameObject* car = c.GetWorld().FindByName("Car");
        ASSERT_NE(car, nullptr);
        const glm::vec3 parked = car->transform.position();
        for (int tries = 0; tries < 8 && !car->GetComponent<UseVehicleNew2>()->inCar; ++tries)
            ASSERT_TRUE(bot.UseWhatIsAhead(600)) << "no use prompt at the car";
        ASSERT_TRUE(car->GetComponent<UseVehicleNew2>()->inCar);
        bot.Frames(30);
        c.Hold(throttle, true);
        for (int i = 0; i < 60 * 20 && glm::distance(car->transform.position(), parked) < 10.0f; ++i)
            c.Frame();
        c.Hold(throttle, false);
        EXPECT_GT(glm::distance(car->transform.position(), parked), 10.0f) << "the car did not move off";
    }
    std::string throttle = "W";
};

TEST_F(WindowPlay, KeysAndMouseWinTheTestLevelAndDriveTheCar) {
    {
        KeysAndMouse c;
        c.display = display;
        Start(c, "mission-test");
        ASSERT_TRUE(Input::CursorLocked());
        Win(c);
    }
    KeysAndMouse c;
    c.display = display;
    Start(c, "vehicles");
    DriveOff(c);
}

// The pad, plugged in after the start, is reported to the game.
TEST_F(WindowPlay, APadWinsTheTestLevelAndDrivesTheCar) {
    {
        Pad c;
        Start(c, "mission-test");
        ASSERT_TRUE(c.Attach()) << SDL_GetError();
        c.Frame();
        Win(c);
    }
    Pad c;
    Start(c, "vehicles");
    ASSERT_TRUE(c.Attach()) << SDL_GetError();
    c.Frame();
    throttle = "Mouse0"; // the right trigger
    DriveOff(c);
}

TEST_F(WindowPlay, TouchWinsTheTestLevelAndDrivesTheCar) {
    {
        Touch c;
        Start(c, "mission-test", TouchControlsMode::On);
        Win(c);
    }
    Touch c;
    c.layoutWidth = 1280.0f; // the vehicles scene keeps its layout's own size
    Start(c, "vehicles", TouchControlsMode::On);
    throttle = "Mouse0"; // GAS sits where FIRE does
    DriveOff(c);
}

} // namespace
} // namespace dz::test
