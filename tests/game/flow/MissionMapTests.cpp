// The mission map (data/scenes/mission.json) through the real runner: level 0 played from the
// flight to the completed panel on scripted input alone, every level's start, group, car and
// hidden helicopter, the level table against the soldiers placed, and the hardest level beating
// a player who stands in the open.

#include "tests/game/flow/MissionScenario.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace dz {
namespace {

using namespace test;

json ReadJson(const std::string& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

// The value of the one probe of this field in the run, wherever the file put it.
json Probed(const ScenarioOutput& out, const std::string& path, const std::string& component,
            const std::string& field) {
    for (const auto& [key, value] : out.probes)
        if (std::get<1>(key) == path && std::get<2>(key) == component && std::get<3>(key) == field)
            return value;
    ADD_FAILURE() << "the playthrough probes no " << path << " " << component << "." << field;
    return json();
}

// Walks a scene object tree.
void ForEach(const json& objects, const std::function<void(const json&)>& f) {
    for (const json& o : objects) {
        f(o);
        if (o.contains("children"))
            ForEach(o["children"], f);
    }
}

int SoldiersIn(const json& group) {
    int n = 0;
    ForEach(json::array({group}), [&](const json& o) {
        const std::string t = o.value("template", "");
        n += t == "SoldierRifleman" || t == "SoldierGrenadier";
    });
    return n;
}

const json* Root(const json& scene, const std::string& name) {
    for (const json& o : scene["objects"])
        if (o.value("name", "") == name)
            return &o;
    return nullptr;
}

json LevelFields(const json& scene, int level) {
    const json* manager = Root(scene, "LevelManager");
    return manager ? (*manager)["children"][static_cast<size_t>(level)]["components"][0]["fields"] : json();
}

// The whole chain on input only: each file holds keys, buttons, pad and touch controls, axes, the
// cursor and probes, and nothing that sets a field, sends a message or calls an operation. Played
// with keys and mouse, and again with the pad's buttons and the touch sticks.
class MissionPlaythrough : public ::testing::TestWithParam<const char*> {};

TEST_P(MissionPlaythrough, LevelZeroPlaysFromTheDropToTheCompletedPanelOnInputAlone) {
    const std::string kPlaythrough = std::string("tests/game/flow/scenarios/") + GetParam();
    const json file = ReadJson(kPlaythrough);
    ASSERT_TRUE(file.is_object()) << kPlaythrough;
    const std::set<std::string> input = {"frame", "frames", "every", "press", "hold", "release",
                                         "axis",  "cursor", "touch", "click", "probe"};
    for (const json& e : file["timeline"])
        for (const auto& [key, _] : e.items())
            EXPECT_TRUE(input.count(key)) << "the playthrough is input only; it has \"" << key << "\"";

    const ScenarioOutput out = RunScenarioCapture(kPlaythrough);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    // The drop: the canopy opened in the air, the landing on the south road short of the car.
    EXPECT_EQ(Probed(out, "LevelManager/Level0", "Levels", "Parashot"), true);
    EXPECT_EQ(Probed(out, "Player", "PlayerController", "parachute"), true);
    EXPECT_EQ(Probed(out, "Player", "PlayerController", "grounded"), true);
    // The drive: in the car with its engine on, then tens of metres up the road.
    EXPECT_EQ(Probed(out, "LevelManager/Level0", "Levels", "GetinCar"), true);
    EXPECT_EQ(Probed(out, "Group0/Car", "RaycastCar", "engineRunning"), true);
    const json car = Probed(out, "Group0/Car", "Transform", "position");
    ASSERT_TRUE(car.is_array());
    EXPECT_GT(car[2].get<float>(), -84.0f + 8.0f);
    // The fight: every sentry down to the player's gun, the player alive.
    for (int i = 0; i < 3; ++i) {
        const std::string sentry = "Group0/Post" + std::to_string(i) + "/Sentry" + std::to_string(i);
        const json health = Probed(out, sentry, "SoldierHealth", "health");
        ASSERT_TRUE(health.is_number()) << sentry;
        EXPECT_LE(health.get<float>(), 0.0f) << sentry << " still stands after its burst";
    }
    EXPECT_EQ(Probed(out, "LevelManager", "LevelManager", "m_EnemiesKilled"), 3);
    EXPECT_GE(Probed(out, "#Player", "TrainingRifle", "hits").get<int>(), 3);
    EXPECT_GT(Probed(out, "#Player", "HealthControllerPlayer", "hitPoints").get<float>(), 0.0f);
    // The way out: one arrow left, at the helicopter; into it, off the pad, the completed panel.
    EXPECT_EQ(Probed(out, "HUDCanvas/OffScree", "OffScreenIndicator", "targetCount"), 1);
    EXPECT_EQ(Probed(out, "LevelManager/Level0", "Levels", "GetHeli"), true);
    const json heli = Probed(out, "Helicopter/HeliBody", "Transform", "position");
    ASSERT_TRUE(heli.is_array());
    EXPECT_GT(heli[1].get<float>(), 5.0f) << "the helicopter did not lift off";
    EXPECT_EQ(Probed(out, "LevelManager", "LevelManager", "m_Completed"), true);
    EXPECT_EQ(Probed(out, "LevelCanvas/CompletedPanel", "GameObject", "active"), true);
    EXPECT_EQ(Probed(out, "LevelCanvas/FailedPanel", "GameObject", "active"), false);
    EXPECT_EQ(out.final["store"],
              json({{"SelectedLevel", 0}, {"LevelUnlocked", 1}, {"TotalCash", 200}, {"TotalGold", 2}}));
}

INSTANTIATE_TEST_SUITE_P(MissionMap, MissionPlaythrough,
                         ::testing::Values("mission-level0.json", "mission-level0-pad-touch.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "KeysAndMouse" : "PadAndTouch");
                         });

// The table against the map: every level's group holds at least the kills it asks for, the
// groups grow to the largest of twelve or more, two levels or more start with the drop, and
// each start stands over the valley with the level's own car near it.
TEST(MissionMap, TheLevelTableFitsTheSoldiersAndCarsPlaced) {
    const json scene = ReadJson("data/scenes/mission.json");
    ASSERT_TRUE(scene.is_object());
    const json* manager = Root(scene, "LevelManager");
    ASSERT_NE(manager, nullptr);
    const size_t levels = (*manager)["components"][0]["fields"]["m_levels"].size();
    ASSERT_GE(levels, 5u);
    int previous = 0, largest = 0, flying = 0;
    for (size_t i = 0; i < levels; ++i) {
        const json f = LevelFields(scene, static_cast<int>(i));
        const json* group = Root(scene, f["EnemyObj"].get<std::string>());
        ASSERT_NE(group, nullptr) << "level " << i;
        EXPECT_EQ(group->value("active", true), false) << "level " << i << "'s group must wait for its level";
        const int soldiers = SoldiersIn(*group);
        EXPECT_GE(soldiers, f["EnemyKills"].get<int>())
            << "level " << i << " asks more kills than it has soldiers";
        EXPECT_GT(soldiers, previous) << "level " << i;
        previous = soldiers;
        largest = std::max(largest, soldiers);
        flying += f["FlyAnimation"].get<bool>();
        EXPECT_EQ(f["MissionStatements"].size(), 4u) << "level " << i;
        const json* starts = Root(scene, "Starts");
        ASSERT_NE(starts, nullptr);
        const std::string startName = f["PlayerPos"].get<std::string>().substr(std::string("Starts/").size());
        json start;
        for (const json& s : (*starts)["children"])
            if (s["name"] == startName)
                start = s["transform"]["position"];
        ASSERT_TRUE(start.is_array()) << "level " << i;
        json car;
        for (const json& c : (*group)["children"])
            if (c.value("template", "") == "Car")
                car = c["transform"]["position"];
        ASSERT_TRUE(car.is_array()) << "level " << i << " has no car of its own";
        const float dx = car[0].get<float>() - start[0].get<float>(),
                    dz = car[2].get<float>() - start[2].get<float>();
        EXPECT_LT(dx * dx + dz * dz, 70.0f * 70.0f) << "level " << i << "'s car is far from its start";
    }
    EXPECT_GE(largest, 12);
    EXPECT_GE(flying, 2);
}

// Each level as it starts: its own group on and the others off, the player at its start (high
// up on a drop), the helicopter hidden, the indicator pointing at the soldiers and the car.
TEST(MissionMap, EachLevelStartsWithItsOwnGroupAndTheHelicopterHidden) {
    const json scene = ReadJson("data/scenes/mission.json");
    ASSERT_TRUE(scene.is_object());
    for (int level = 0; level < 5; ++level) {
        json s = {{"scene", "data/scenes/mission.json"},
                  {"frames", 200},
                  {"store", {{"SelectedLevel", level}}},
                  {"timeline", json::array()}};
        Probe(s, 30, "Player", "Transform", "position");
        Probe(s, 199, "Helicopter", "GameObject", "active");
        Probe(s, 199, "HUDCanvas/OffScree", "OffScreenIndicator", "targetCount");
        for (int g = 0; g < 5; ++g)
            Probe(s, 30, "Group" + std::to_string(g), "GameObject", "active");
        const ScenarioOutput out = RunMission(s, "mission-level-" + std::to_string(level));
        ASSERT_EQ(out.exitCode, 0) << out.error;
        const json f = LevelFields(scene, level);
        for (int g = 0; g < 5; ++g)
            EXPECT_EQ(out.Probe(30, "Group" + std::to_string(g), "GameObject", "active"), g == level)
                << "level " << level << ", group " << g;
        const float y = out.Axis(30, "Player", "Transform", "position", 1);
        if (f["FlyAnimation"].get<bool>())
            EXPECT_GT(y, 100.0f) << "level " << level << " drops from the air";
        else
            EXPECT_LT(y, 3.0f) << "level " << level << " starts on the ground";
        EXPECT_EQ(out.Probe(199, "Helicopter", "GameObject", "active"), false) << "level " << level;
        const json* group = Root(scene, "Group" + std::to_string(level));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(out.Probe(199, "HUDCanvas/OffScree", "OffScreenIndicator", "targetCount"),
                  SoldiersIn(*group) + 1)
            << "level " << level << ": an arrow per soldier and one for the car";
    }
}

// Every level can be finished: the parachute opened on a drop (Space), its soldiers' deaths (a
// run-over's 500 each) reach the kill order, the helicopter shows, getting in completes the level
// and the fade ends on the completed panel with the next level unlocked.
TEST(MissionMap, EveryLevelCompletesOnceItsSoldiersFallAndThePlayerBoardsTheHelicopter) {
    const json scene = ReadJson("data/scenes/mission.json");
    ASSERT_TRUE(scene.is_object());
    for (int level = 0; level < 5; ++level) {
        json s = Mission(660, {{"SelectedLevel", level}, {"LevelUnlocked", level}});
        s["scene"] = "data/scenes/mission.json";
        At(s, 100, "press", {"Space"});
        const json* group = Root(scene, "Group" + std::to_string(level));
        ASSERT_NE(group, nullptr);
        // The soldiers' paths from the root, squads and all.
        std::vector<std::string> soldiers;
        std::function<void(const json&, const std::string&)> walk = [&](const json& o,
                                                                        const std::string& path) {
            const std::string here = path + "/" + o.value("name", "");
            const std::string t = o.value("template", "");
            if (t == "SoldierRifleman" || t == "SoldierGrenadier")
                soldiers.push_back(here);
            for (const json& c : o.value("children", json::array()))
                walk(c, here);
        };
        for (const json& c : (*group)["children"])
            walk(c, (*group)["name"].get<std::string>());
        for (size_t i = 0; i < soldiers.size(); ++i)
            At(s, 160 + static_cast<int>(i), "send",
               {{"path", soldiers[i]}, {"message", "Damage"}, {"arg", 500}, {"delivery", "upward"}});
        const int killed = 160 + static_cast<int>(soldiers.size()) + 2;
        Probe(s, killed, "LevelManager", "LevelManager", "m_EnemiesKilled");
        Probe(s, killed, "Helicopter", "GameObject", "active");
        Call(s, killed + 10, "Helicopter/HeliBody", "UseHelicopterScript", "Action", {1});
        Probe(s, 659, "LevelCanvas/CompletedPanel", "GameObject", "active");
        const ScenarioOutput out = RunMission(s, "mission-complete-" + std::to_string(level));
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(out.Probe(killed, "LevelManager", "LevelManager", "m_EnemiesKilled"),
                  static_cast<int>(soldiers.size()))
            << "level " << level;
        EXPECT_EQ(out.Probe(killed, "Helicopter", "GameObject", "active"), true) << "level " << level;
        EXPECT_EQ(out.Probe(659, "LevelCanvas/CompletedPanel", "GameObject", "active"), true)
            << "level " << level;
        EXPECT_EQ(out.final["store"]["LevelUnlocked"], level + 1) << "level " << level;
    }
}

// The last level does not forgive: a player who walks into the middle of the town and stands
// there is shot down and gets the failed panel.
TEST(MissionMap, TheTownBeatsAPlayerWhoStandsInTheOpen) {
    json s = Mission(2400, {{"SelectedLevel", 4}});
    s["scene"] = "data/scenes/mission.json";
    // From the south-west start straight to the crossing, then nothing.
    At(s, 40, "axis", {{"Horizontal", 1.0}, {"Vertical", 1.0}});
    At(s, 40 + 60 * 9, "axis", {{"Horizontal", 0.0}, {"Vertical", 0.0}});
    Probe(s, 2399, "LevelCanvas/FailedPanel", "GameObject", "active");
    Probe(s, 2399, "LevelManager", "LevelManager", "m_Failed");
    const ScenarioOutput out = RunMission(s, "mission-careless");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(2399, "LevelManager", "LevelManager", "m_Failed"), true);
    EXPECT_EQ(out.Probe(2399, "LevelCanvas/FailedPanel", "GameObject", "active"), true);
}

} // namespace
} // namespace dz
