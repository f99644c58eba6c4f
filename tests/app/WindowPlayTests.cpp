// The game played in a real X window (run under Xvfb) through its real devices, by the test
// player of tests/game/flow/PlayBot.h: with the keyboard and mouse (synthetic X input through
// XTest), with a pad (an SDL virtual game controller, seen by the game as a plugged-in pad) and
// with touch (SDL finger events on the on-screen controls). Each way the player wins the mission
// test level (into the car and out, the soldiers shot, into the helicopter, the completed panel
// and the store), and in the vehicles scene gets into the car and drives it off; with keys and
// mouse the mission map's level 1 is won too. The game runs
// with a fixed step of 1/60 s a frame (its option for recording a play), so a loaded machine's
// long frames do not hand the soldiers whole seconds between two looks of the player; the input
// still arrives as the window's own X and SDL events, and the player steers by what it sees.
#include "app/GameLoop.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UIText.h"
#include "game/flow/SoldiersLeftText.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/vehicles/HelicopterHealthNew.h"
#include "game/vehicles/UseHelicopterScript.h"
#include "tests/game/flow/MissionBot.h"
#include "tests/game/flow/TestLevelPlay.h"
#include "tests/game/vehicles/HelicopterPilot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
// and drives (pulled back it brings the helicopter down), the right trigger fires (and is the
// throttle), the left one aims down the sights, D-pad up is E, X reloads.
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
        if (key == "W" || key == "S")
            Axis(SDL_CONTROLLER_AXIS_LEFTY, held ? (key == "W" ? -1.0f : 1.0f) : 0.0f);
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
    glm::vec2 fireAt{120.0f, 215.0f};      // FIRE's centre from the lower right, in layout units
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
            Press("fire", FromCorner(fireAt.x, fireAt.y), held); // FIRE (GAS in the car)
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

    // The vehicles scene: walk from the car park to the helicopter, get in, lift off, fly a
    // triangle south of the helipad and land back on it, steering by where the helicopter is and
    // how its controls stand.
    void FlyTheHelicopter(WindowControls& c) {
        PlayBot bot(c);
        World& world = c.GetWorld();
        GameObject& heli = *world.FindByPath("Helicopter/HeliBody");
        const glm::vec3 pad = world.FindByName("Helipad")->transform.position();
        const float health = heli.GetComponent<HelicopterHealthNew>()->hitPoints;
        UseHelicopterScript& use = *heli.GetComponent<UseHelicopterScript>();
        // Beside the cabin's left side (x -1.2), facing it.
        ASSERT_TRUE(bot.WalkTo({-2.3f, -94.8f}, 0.3f, 60 * 40)) << "never reached the helicopter";
        for (int i = 0; i < 240 && bot.TurnToward(90.0f, -10.0f) > 1.0f; ++i) {
        }
        for (int tries = 0; tries < 4 && !use.inCar; ++tries)
            ASSERT_TRUE(bot.UseWhatIsAhead(240, &heli)) << "no use prompt at the helicopter";
        ASSERT_TRUE(use.inCar);
        bot.Frames(30); // the controls are the pilot's 0.4 s after boarding

        // Up over the pad, round a triangle south of it, back over it.
        const std::vector<glm::vec3> circuit = {{0, 8, -95}, {12, 8, -108}, {-12, 8, -108}, {0, 8, -95}};
        HelicopterPilot pilot(c, heli);
        const FlightLog f = pilot.FlyAndLand(circuit, pad, 90.0);
        const glm::vec3 down = heli.transform.position();
        const glm::vec3 up = heli.transform.rotation() * glm::vec3(0, 1, 0);
        std::printf("window flight: %.1f s, top %.0f km/h at up to %.1f units, tilt at most %.1f degrees; "
                    "landed %.2f from the pad's centre\n",
                    f.seconds, f.topKmh, f.topHeight, f.worstTilt, HelicopterPilot::Flat(down, pad));
        EXPECT_EQ(f.reached, circuit.size()) << "the circuit was not flown";
        EXPECT_TRUE(f.landed) << "never came to rest after the circuit";
        EXPECT_GT(f.topHeight, 6.0f);
        EXPECT_LT(f.worstTilt, 35.0f);
        EXPECT_LT(HelicopterPilot::Flat(down, pad), 3.0f) << "landed off the helipad";
        EXPECT_GT(up.y, std::cos(glm::radians(5.0f))) << "standing level on its skids";
        EXPECT_EQ(heli.GetComponent<HelicopterHealthNew>()->hitPoints, health)
            << "a landing without a scratch";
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

// The skirmish fought through the window's devices. The player walks up the road to the
// compound's gate and in, and shoots whichever soldier it sees nearest (a ray from the view
// reaches its chest or head), as a player picks a target on the screen; with none in sight it
// walks on to the next point of its way in. Every wait is bounded by game time, so a loaded
// machine's long frames do not shorten the fight.
struct WindowSkirmish : WindowPlay {
    struct Fight {
        int killed = 0;
        bool playerDown = false;
        std::string log; // each kill's game time and the player's place, who was left
        std::string Say() const {
            return std::to_string(killed) + " killed" + (playerDown ? ", the player was killed" : "") + ":" +
                   log;
        }
    };

    static std::string Place(const glm::vec3& p) {
        return "(" + std::to_string(static_cast<int>(std::lround(p.x))) + ", " +
               std::to_string(static_cast<int>(std::lround(p.z))) + ")";
    }

    // A point of the soldier that the view sees, if any: chest first, then head.
    static bool SeenPoint(PlayBot& bot, SoldierHealth& s, glm::vec3& out) {
        Transform* eye = bot.Eye();
        if (!eye)
            return false;
        for (float height : {1.25f, 1.6f, 0.9f}) {
            const glm::vec3 p = s.transform().position() + glm::vec3(0.0f, height, 0.0f);
            const glm::vec3 d = p - eye->position();
            const float distance = glm::length(d);
            RaycastHit hit;
            if (distance > 1e-3f &&
                Physics::Raycast(eye->position(), d / distance, &hit, distance + 1.0f, kDefaultRaycastLayers,
                                 TriggerQuery::Ignore) &&
                hit.gameObject && &hit.gameObject->root() == &s.gameObject().root()) {
                out = p;
                return true;
            }
        }
        return false;
    }

    Fight FightTheSkirmish(Controls& c, int kills, double gameSeconds) {
        PlayBot bot(c);
        World& world = c.GetWorld();
        std::vector<Ref<SoldierHealth>> soldiers;
        {
            std::vector<SoldierHealth*> found;
            world.FindComponents<SoldierHealth>(found);
            for (SoldierHealth* h : found)
                soldiers.emplace_back(h);
        }
        EXPECT_EQ(soldiers.size(), 6u);
        // Up the road to the gate, through it, then across the yard toward the house.
        std::vector<glm::vec2> way = {{0, -16}, {0, -11}, {0, -6}, {-4, 0}, {4, 6}, {6, 10}};
        const size_t hunt = way.size(); // past this the way is a path to a soldier
        size_t next = 0;
        double nextRoute = 0;
        Fight f;
        bool walking = false, firing = false;
        Ref<SoldierHealth> target;
        float aimHeight = 0.0f; // above the soldier's feet: its seen chest or head
        double lastSeen = 0, nextLook = 0;
        const double end = Time::GameTime() + gameSeconds;
        auto hold = [&](const char* key, bool& state, bool on) {
            if (state != on)
                c.Hold(key, state = on);
        };
        auto down = [&] {
            int n = 0;
            for (const Ref<SoldierHealth>& s : soldiers)
                n += !s || s->dead;
            return n;
        };
        while (Time::GameTime() < end) {
            GameObject* player = bot.Player();
            Ref<HealthControllerPlayer> health =
                player ? player->GetComponent<HealthControllerPlayer>() : Ref<HealthControllerPlayer>();
            if (!health || health->hitPoints <= 0) {
                f.playerDown = true;
                break;
            }
            const double now = Time::GameTime();
            if (const int n = down(); n != f.killed) {
                f.killed = n;
                f.log += " " + std::to_string(n) + " down at " + std::to_string(static_cast<int>(now)) +
                         " s, the player at " + Place(player->transform.position()) + " with " +
                         std::to_string(static_cast<int>(health->hitPoints)) + ";";
            }
            if (f.killed >= kills)
                break;
            if (target && target->dead)
                target = {};
            // Five looks a second for whom it sees: the nearest seen soldier is the target.
            if (now >= nextLook) {
                nextLook = now + 0.2;
                Ref<SoldierHealth> best;
                float bestDistance = 1e9f;
                glm::vec3 bestPoint{0.0f};
                for (const Ref<SoldierHealth>& s : soldiers) {
                    glm::vec3 p;
                    if (!s || s->dead || !SeenPoint(bot, *s, p))
                        continue;
                    const float d = glm::distance(p, player->transform.position());
                    if (d < bestDistance)
                        best = s, bestDistance = d, bestPoint = p;
                }
                if (best) {
                    target = best, aimHeight = bestPoint.y - best->transform().position().y, lastSeen = now;
                } else if (target && now - lastSeen > 1.0) {
                    target = {}; // out of sight for a second: on with the way in
                }
            }
            if (target) {
                hold("W", walking, false);
                // The point moves with the soldier between looks.
                const glm::vec3 at = target->transform().position() + glm::vec3(0.0f, aimHeight, 0.0f);
                const glm::vec3 d = at - bot.Eye()->position();
                const float err = bot.TurnToward(HeadingOf(d), PitchOf(d));
                hold("Mouse0", firing, err < 1.5f);
                continue;
            }
            hold("Mouse0", firing, false);
            const glm::vec3 at = player->transform.position();
            if (next >= way.size() || now >= nextRoute) {
                // The way in walked and nobody in sight: after the nearest one still standing,
                // round the walls the way the soldiers walk (their navigation mesh).
                nextRoute = now + 2.0;
                Ref<SoldierHealth> nearest;
                for (const Ref<SoldierHealth>& s : soldiers)
                    if (s && !s->dead &&
                        (!nearest || glm::distance(s->transform().position(), at) <
                                         glm::distance(nearest->transform().position(), at)))
                        nearest = s;
                NavigationSystem* nav = world.GetSystem<NavigationSystem>();
                std::vector<glm::vec3> route;
                if (nearest && nav && nav->Mesh() && next >= hunt) {
                    nav->Mesh()->FindPath(at, nearest->transform().position(), route);
                    way.resize(hunt);
                    for (size_t i = 1; i < route.size(); ++i)
                        way.push_back({route[i].x, route[i].z});
                    next = hunt;
                }
                if (next >= way.size()) { // no way there: look round
                    hold("W", walking, false);
                    bot.TurnToward(HeadingOf(bot.Eye()->forward()) + 3.0f, 0.0f);
                    continue;
                }
            }
            const glm::vec3 d{way[next].x - at.x, 0.0f, way[next].y - at.z};
            if (glm::length(d) < 1.0f) {
                ++next;
                continue;
            }
            hold("W", walking,
                 std::fabs(WrapDegrees(HeadingOf(d) - HeadingOf(bot.Eye()->forward()))) < 35.0f);
            bot.TurnToward(HeadingOf(d), 0.0f);
        }
        hold("W", walking, false);
        hold("Mouse0", firing, false);
        c.Frame();
        for (const Ref<SoldierHealth>& s : soldiers)
            if (s && !s->dead)
                f.log +=
                    " " + s->gameObject().name + " standing at " + Place(s->transform().position()) + ";";
        if (GameObject* player = bot.Player())
            f.log += " the player ends at " + Place(player->transform.position());
        f.killed = down();
        return f;
    }
    static std::string GoalLine(World& world) {
        Ref<SoldiersLeftText> goal = world.FindComponent<SoldiersLeftText>();
        return goal ? goal->GetComponent<UIText>()->text : std::string();
    }
};

// Each way the whole compound is taken: all six down, the goal line says so.
TEST_F(WindowSkirmish, KeysAndMouseTakeTheCompound) {
    KeysAndMouse c;
    c.display = display;
    Start(c, "skirmish");
    ASSERT_TRUE(Input::CursorLocked());
    const Fight f = FightTheSkirmish(c, 6, 60.0);
    EXPECT_EQ(f.killed, 6) << f.Say();
    EXPECT_EQ(GoalLine(c.GetWorld()), "Compound taken");
}

TEST_F(WindowSkirmish, APadTakesTheCompound) {
    Pad c;
    Start(c, "skirmish");
    ASSERT_TRUE(c.Attach()) << SDL_GetError();
    c.Frame();
    const Fight f = FightTheSkirmish(c, 6, 60.0);
    EXPECT_EQ(f.killed, 6) << f.Say();
    EXPECT_EQ(GoalLine(c.GetWorld()), "Compound taken");
}

TEST_F(WindowSkirmish, TouchTakesTheCompound) {
    Touch c;
    c.layoutWidth = 1280.0f;     // the skirmish's controls are laid out at 1280 × 720
    c.fireAt = {120.0f, 345.0f}; // and its FIRE sits above SPRINT
    Start(c, "skirmish", TouchControlsMode::On);
    const Fight f = FightTheSkirmish(c, 6, 60.0);
    EXPECT_EQ(f.killed, 6) << f.Say();
    EXPECT_EQ(GoalLine(c.GetWorld()), "Compound taken");
}

// The mission map's level 1 won in the window with keys and mouse: the careful player of
// tests/game/flow/MissionBot.h takes the car up the field, clears the west compound with the
// rifle and flies out; the completed panel shows and the store pays.
TEST_F(WindowPlay, MissionLevelOneIsWonWithKeysAndMouse) {
    KeysAndMouse c;
    c.display = display;
    Start(c, "mission-test");
    KeyValueStore& store = EngineStore();
    store.SetInt("SelectedLevel", 1);
    store.SetInt("LevelUnlocked", 1);
    store.SetInt("TotalCash", 0);
    store.SetInt("TotalGold", 0);
    World& world = c.GetWorld();
    ASSERT_TRUE(world.LoadSceneNow(world.SceneFileOf("mission")));
    for (int i = 0; i < 40; ++i) // the level places the player and wakes its group
        c.Frame();
    ASSERT_TRUE(Input::CursorLocked());
    MissionBot bot(c);
    bot.verbose = true;
    ASSERT_EQ(bot.WinLevel(1, 150.0), "");
    EXPECT_EQ(LevelManager::m_CurrentPanel, LevelManager::kPanelCompleted);
    EXPECT_TRUE(LevelManager::m_instance->m_Completed);
    EXPECT_EQ(store.GetInt("LevelUnlocked"), 2);
    EXPECT_EQ(store.GetInt64("TotalCash"), 200);
    EXPECT_EQ(store.GetInt64("TotalGold"), 2);
    std::printf("played in %d frames, %.1f s of game time\n", c.frames, Time::GameTime());
}

TEST_F(WindowPlay, HelicopterFlownWithKeysAndMouse) {
    KeysAndMouse c;
    c.display = display;
    Start(c, "vehicles");
    FlyTheHelicopter(c);
}

// The pad's left stick pulled back brings the helicopter down, as S does on the keyboard.
TEST_F(WindowPlay, HelicopterFlownWithAPad) {
    Pad c;
    Start(c, "vehicles");
    ASSERT_TRUE(c.Attach()) << SDL_GetError();
    c.Frame();
    FlyTheHelicopter(c);
}

} // namespace
} // namespace dz::test
