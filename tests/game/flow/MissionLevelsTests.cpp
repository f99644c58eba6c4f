// Levels 1 to 4 of the mission map won by input alone, each in a process of its own (ctest runs
// one entry per level): a careful player (MissionBot) reads the world as a player reads the
// screen and answers with keys and mouse, a pad or the touch controls, never setting a field.
// It drops or starts on foot, takes the level's car up a road, gets out short of the fight,
// shoots the whole group with its own rifle, walks to the helicopter that shows once the last
// soldier falls and gets in; the completed panel shows, and the store holds the pay-out and the
// next level unlocked. A level a careful player cannot win (a soldier that cannot be reached or
// seen, a car that cannot get through) fails here.

#include "app/EngineSetup.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/TouchControls.h"
#include "game/weapons/TrainingRifle.h"
#include "tests/game/flow/MissionBot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace dz::test {
namespace {

enum class Device { KeysAndMouse, Pad, Touch };

// One device's way of playing: keys and the mouse (the cursor locked for mouse look), a pad (its
// sticks for walking, driving and looking, its buttons for the rest) or the touch screen (the
// on-screen stick of the control set in use, drags on the look area, the on-screen buttons).
struct DeviceControls : Controls {
    explicit DeviceControls(Device d) : device(d) {}

    EngineRuntime runtime{EngineOptions{true, nullptr}};
    ScriptedInput& input = runtime.Input().Script();
    Device device;
    std::set<std::string> moving; // W, A, S, D as held on a stick
    glm::vec2 stick{0.0f};
    bool inCar = false;

    World& GetWorld() override { return runtime.GetWorld(); }

    static float PadDeflection(float axis) {
        // The inverse of the dead zone's rescaling, so the stick reads exactly `axis`.
        if (std::fabs(axis) < 1e-4f)
            return 0.0f;
        return std::copysign(0.19f + 0.81f * std::min(std::fabs(axis), 1.0f), axis);
    }
    void Look(float x, float y) override {
        switch (device) {
        case Device::KeysAndMouse:
            input.MoveMouse(x * 10.0f, y * 10.0f); // sensitivity 0.1 per pixel
            break;
        case Device::Pad: // a turn rate of 60 a second at full deflection: one unit a frame
            input.SetPadAxis("RightX", PadDeflection(x));
            input.SetPadAxis("RightY", -PadDeflection(y));
            break;
        case Device::Touch:
            runtime.Input().AddTouchDrag(runtime.Input().Map().TouchStickIndex("Look"),
                                         {x * 10.0f, y * 10.0f});
            break;
        }
    }
    void Hold(const std::string& key, bool held) override {
        if (device != Device::KeysAndMouse && (key == "W" || key == "A" || key == "S" || key == "D")) {
            held ? (void)moving.insert(key) : (void)moving.erase(key);
            stick = {float(moving.count("D")) - float(moving.count("A")),
                     float(moving.count("W")) - float(moving.count("S"))};
            PushStick();
            return;
        }
        const std::string name = Named(key);
        if (held)
            input.Hold(name);
        else
            input.Release(name);
    }
    std::string Named(const std::string& key) const {
        static const std::map<std::string, std::pair<std::string, std::string>> names = {
            {"Mouse0", {"pad.RightTrigger", "FireButton"}},
            {"E", {"pad.DPadUp", "UseButton"}},
            {"R", {"pad.X", "ReloadButton"}},
            {"Space", {"pad.A", "JumpButton"}},
            {"C", {"pad.B", "CrouchButton"}}};
        const auto it = names.find(key);
        if (device == Device::KeysAndMouse || it == names.end())
            return key;
        return device == Device::Pad ? it->second.first : it->second.second;
    }
    void PushStick() {
        if (device == Device::Pad) {
            input.SetPadAxis("LeftX", stick.x);
            input.SetPadAxis("LeftY", -stick.y); // a pad reports up as negative
        } else if (device == Device::Touch) {
            // A thumb on the stick of the set on screen, the driving set's in a car (both feed the
            // same stick: the other is let go first).
            Thumb(inCar ? kWalk : kSteer, glm::vec2(0.0f));
            Thumb(inCar ? kSteer : kWalk, stick);
        }
    }
    // What a player does first: a mouse player's click takes the cursor for mouse look; a touch
    // player's tap on the screen brings the on-screen controls up.
    void Begin() {
        if (device == Device::KeysAndMouse)
            runtime.Input().SetCursorLocked(true);
        if (device == Device::Touch) {
            input.TouchDown(1, 640.0f, 300.0f);
            Frame();
            input.TouchUp(1);
            Frame();
            ASSERT_TRUE(runtime.Input().TouchControlsShown());
        }
    }
    void Thumb(const char* path, glm::vec2 d) {
        GameObject* o = GetWorld().FindByPath(path);
        Ref<TouchJoystick> joystick = o ? o->GetComponent<TouchJoystick>() : nullptr;
        ASSERT_TRUE(joystick) << "no touch stick at " << path;
        joystick->SetDeflection(d);
    }
    void Frame() override {
        runtime.GetWorld().RunFrame(1.0 / 60.0);
        if (device == Device::Pad)
            Look(0.0f, 0.0f); // the right stick springs back
        std::vector<UseVehicleNew2*> cars;
        runtime.GetWorld().FindComponents(cars);
        const bool now = std::any_of(cars.begin(), cars.end(), [](UseVehicleNew2* u) { return u->inCar; });
        if (now != inCar) {
            inCar = now;
            PushStick();
        }
    }
    static constexpr const char* kWalk = "TouchControls/OnFoot/Joystick";
    static constexpr const char* kSteer = "TouchControls/OnFoot/Steering/Steer";
};

std::string DeviceName(Device d) {
    return d == Device::KeysAndMouse ? "KeysAndMouse" : d == Device::Pad ? "Pad" : "Touch";
}
void PrintTo(Device d, std::ostream* os) {
    *os << DeviceName(d);
}

class MissionLevel : public ::testing::TestWithParam<std::tuple<int, Device>> {};

TEST_P(MissionLevel, IsWonByACarefulPlayerOnInputAlone) {
    const struct {
        int level;
        Device device;
    } play{std::get<0>(GetParam()), std::get<1>(GetParam())};
    DeviceControls controls(play.device);
    ASSERT_TRUE(controls.runtime.Ready());
    World& world = controls.GetWorld();
    KeyValueStore& store = EngineStore();
    store.OpenTemporary();
    store.SetInt("SelectedLevel", play.level);
    store.SetInt("LevelUnlocked", play.level);
    ASSERT_TRUE(world.LoadSceneNow("data/scenes/mission.json"));
    MissionBot bot(controls);
    controls.Begin();
    bot.verbose = true;
    bot.Step(40); // the level places the player and wakes its group
    LevelManager& manager = *LevelManager::m_instance;
    Levels& level = *manager.CurrentLevel();
    const std::string failed = bot.WinLevel(play.level, 240.0);
    ASSERT_EQ(failed, "");
    EXPECT_EQ(level.Parashot, true) << "the canopy opened, or a ground level starts with it met";
    EXPECT_TRUE(level.GetinCar);
    EXPECT_TRUE(level.GoCity);
    EXPECT_TRUE(level.GetHeli);
    EXPECT_EQ(LevelManager::m_CurrentPanel, LevelManager::kPanelCompleted);
    EXPECT_TRUE(manager.m_Completed);
    EXPECT_FALSE(manager.m_Failed);
    const TrainingRifle* rifle = world.FindComponent<TrainingRifle>(true).Get();
    ASSERT_NE(rifle, nullptr);
    EXPECT_GE(rifle->hits, level.EnemyKills) << "the soldiers fell to the player's rifle";
    EXPECT_EQ(store.GetInt("SelectedLevel"), play.level);
    EXPECT_EQ(store.GetInt("LevelUnlocked"), play.level + 1);
    EXPECT_EQ(store.GetInt64("TotalCash"), 200);
    EXPECT_EQ(store.GetInt64("TotalGold"), 2);
}

INSTANTIATE_TEST_SUITE_P(MissionMap, MissionLevel,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(Device::KeysAndMouse, Device::Pad,
                                                              Device::Touch)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Device>>& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) + "With" +
                                    DeviceName(std::get<1>(info.param));
                         });

} // namespace
} // namespace dz::test
