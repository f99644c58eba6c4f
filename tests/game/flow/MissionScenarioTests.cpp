// The mission's chain, panels, payout and HUD on data/scenes/mission-test.json through the real
// runner: statements at their moments, kills counted by the soldiers' death hook (also two in one
// frame at the last kill), the fade into the completed or failed panel, the store after a
// completion, pause in a vehicle, the screen-aspect rule, and the HUD's displays.

#include "game/flow/LevelManager.h"
#include "tests/game/flow/MissionScenario.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace dz {
namespace {

using namespace test;

const std::string kManager = "LevelManager";
const std::string kPopupText = "LevelCanvas/MissionPopup/MissionText";
const std::string kCamera = "Player/MouseControl/kickGO/CameraHolder/MainCamera";

// A run-over's 500 on a soldier: the soldier package's health dies at once.
void Kill(json& s, int frame, const std::string& soldier) {
    At(s, frame, "send",
       {{"path", "Enemies/" + soldier}, {"message", "Damage"}, {"arg", 500}, {"delivery", "upward"}});
}

// Level 1: on the ground (the parachute is pre-set), get into the car, kill three, fly out.
TEST(MissionChain, OneLevelFromStartToPayoutShowsEachStatementAndWritesTheStoreOnce) {
    json s = Mission(800, {{"SelectedLevel", 1}, {"LevelUnlocked", 1}, {"TotalCash", 50}, {"TotalGold", 1}});
    Probe(s, 100, kPopupText, "UIText", "text"); // the first grounded frame: get into the car
    Probe(s, 100, "LevelCanvas/MissionPopup", "GameObject", "active");
    Probe(s, 260, "LevelCanvas/MissionPopup", "GameObject", "active"); // hidden 2 s on
    Call(s, 300, kManager, "LevelManager", "PlayerInCar");
    Probe(s, 301, kPopupText, "UIText", "text"); // the kill order
    Probe(s, 301, "HUDCanvas/Kills", "UIText", "text");
    Kill(s, 320, "Soldier1");
    Kill(s, 340, "Soldier2");
    Probe(s, 341, "HUDCanvas/Kills", "UIText", "text");
    Probe(s, 341, "LevelManager/Level1", "Levels", "GoCity");
    Kill(s, 360, "Soldier3");
    Probe(s, 361, "LevelManager/Level1", "Levels", "GoCity");
    Probe(s, 361, "LevelManager/Level1", "Levels", "GetinCar");
    Probe(s, 361, kPopupText, "UIText", "text"); // the helicopter order, with its line break
    Probe(s, 361, "HUDCanvas/Kills", "UIText", "text");
    Call(s, 400, kManager, "LevelManager", "PlayerInHeli");
    Probe(s, 401, kManager, "LevelManager", "m_Completed");
    At(s, 799, "probe", json::array({{{"component", "LevelManager"}, {"static", "m_CurrentPanel"}}}));
    Probe(s, 799, "LevelCanvas/CompletedPanel", "GameObject", "active");
    Probe(s, 799, "LevelCanvas/CompletedPanel/Statement", "UIText", "text");
    Probe(s, 799, "LevelCanvas/Fade", "UIImage", "color");
    Probe(s, 799, "HUDCanvas", "Canvas", "enabled");
    const ScenarioOutput out = RunMission(s, "mission-chain");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Text(out, 100, kPopupText), "Get into the car");
    EXPECT_TRUE(Active(out, 100, "LevelCanvas/MissionPopup"));
    EXPECT_FALSE(Active(out, 260, "LevelCanvas/MissionPopup"));
    EXPECT_EQ(Text(out, 301, kPopupText), "Kill 3 soldiers");
    EXPECT_EQ(Text(out, 301, "HUDCanvas/Kills"), "3");
    EXPECT_EQ(Text(out, 341, "HUDCanvas/Kills"), "1");
    EXPECT_EQ(out.Probe(341, "LevelManager/Level1", "Levels", "GoCity"), false);
    EXPECT_EQ(out.Probe(361, "LevelManager/Level1", "Levels", "GoCity"), true);
    EXPECT_EQ(out.Probe(361, "LevelManager/Level1", "Levels", "GetinCar"), true);
    EXPECT_EQ(Text(out, 361, kPopupText), "Reach the helicopter\nand fly out");
    EXPECT_EQ(Text(out, 361, "HUDCanvas/Kills"), "0");
    EXPECT_EQ(out.Probe(401, kManager, "LevelManager", "m_Completed"), true);
    EXPECT_EQ(out.final["store"]["LevelUnlocked"], 2);
    EXPECT_EQ(out.final["store"]["TotalCash"], 250);
    EXPECT_EQ(out.final["store"]["TotalGold"], 3);
    EXPECT_EQ(out.final["store"]["SelectedLevel"], 1);
    EXPECT_TRUE(Active(out, 799, "LevelCanvas/CompletedPanel"));
    EXPECT_EQ(Text(out, 799, "LevelCanvas/CompletedPanel/Statement"),
              "Second run: the same yard,\nthree soldiers this time.");
    const json& fade = out.Probe(799, "LevelCanvas/Fade", "UIImage", "color");
    ASSERT_TRUE(fade.is_array());
    EXPECT_FLOAT_EQ(fade[3].get<float>(), 1.0f);
    EXPECT_EQ(out.Probe(799, "HUDCanvas", "Canvas", "enabled"), false);
}

// Two soldiers fall in one frame at the last kill of level 0 (2 needed): the count passes the
// number, and the helicopter order still shows and the level can still be completed.
TEST(MissionChain, TwoKillsInOneFrameAtTheLastKillStillGiveTheHelicopterOrder) {
    json s = Mission(420, {{"SelectedLevel", 0}});
    Call(s, 30, kManager, "LevelManager", "PlayerInCar");
    Kill(s, 40, "Soldier1");
    Kill(s, 60, "Soldier2");
    Kill(s, 60, "Soldier3");
    Probe(s, 61, kManager, "LevelManager", "m_EnemiesKilled");
    Probe(s, 61, kPopupText, "UIText", "text");
    Probe(s, 61, "HUDCanvas/Kills", "UIText", "text");
    Probe(s, 61, "LevelManager/Level0", "Levels", "GoCity");
    Call(s, 80, kManager, "LevelManager", "PlayerInHeli");
    Probe(s, 81, kManager, "LevelManager", "m_Completed");
    const ScenarioOutput out = RunMission(s, "mission-overshoot");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(61, kManager, "LevelManager", "m_EnemiesKilled"), 3);
    EXPECT_EQ(Text(out, 61, kPopupText), "Get to the helicopter");
    EXPECT_EQ(Text(out, 61, "HUDCanvas/Kills"), "0");
    EXPECT_EQ(out.Probe(61, "LevelManager/Level0", "Levels", "GoCity"), true);
    EXPECT_EQ(out.Probe(81, kManager, "LevelManager", "m_Completed"), true);
}

// A scene of four levels made from the test level, for the payout at level 3.
json FourLevels() {
    std::ifstream in("data/scenes/mission-test.json");
    json scene = json::parse(in);
    for (json& o : scene["objects"]) {
        if (o.value("name", "") != "LevelManager")
            continue;
        json level = o["children"][1];
        for (const char* name : {"Level2", "Level3"}) {
            level["name"] = name;
            o["children"].push_back(level);
            o["components"][0]["fields"]["m_levels"].push_back(std::string("LevelManager/") + name);
        }
    }
    return scene;
}
void CompleteAtOnce(json& s, const std::string& level) {
    for (const char* flag : {"Parashot", "GetinCar", "GoCity", "GetHeli"})
        At(s, 5, "set",
           {{"path", "LevelManager/" + level}, {"component", "Levels"}, {"field", flag}, {"value", true}});
}

TEST(MissionPayout, LevelThreeUnlocksFourAndPaysOnceAnEarlierLevelPaysNothing) {
    json first = Mission(500, {{"SelectedLevel", 3}, {"LevelUnlocked", 3}});
    first["scene"] = FourLevels();
    CompleteAtOnce(first, "Level3");
    const ScenarioOutput a = RunMission(first, "mission-pay-3");
    ASSERT_EQ(a.exitCode, 0) << a.error;
    EXPECT_EQ(a.final["store"],
              json({{"SelectedLevel", 3}, {"LevelUnlocked", 4}, {"TotalCash", 200}, {"TotalGold", 2}}));

    // Level 2 afterwards: the fade calls the completion every frame from frame ~370 on.
    json second =
        Mission(500, {{"SelectedLevel", 2}, {"LevelUnlocked", 4}, {"TotalCash", 200}, {"TotalGold", 2}});
    second["scene"] = FourLevels();
    CompleteAtOnce(second, "Level2");
    At(second, 499, "probe", json::array({{{"component", "LevelManager"}, {"static", "m_CurrentPanel"}}}));
    const ScenarioOutput b = RunMission(second, "mission-pay-2");
    ASSERT_EQ(b.exitCode, 0) << b.error;
    EXPECT_EQ(b.final["store"],
              json({{"SelectedLevel", 2}, {"LevelUnlocked", 4}, {"TotalCash", 200}, {"TotalGold", 2}}));
}

// "Next" after the last level still counts on; that level then starts without a record and says so.
TEST(MissionPanels, NextAfterTheLastLevelIncrementsAndALevelBeyondTheTableIsReported) {
    json s = Mission(10, {{"SelectedLevel", 1}});
    Call(s, 5, kManager, "LevelManager", "NextButton");
    const ScenarioOutput out = RunMission(s, "mission-next");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.final["store"]["SelectedLevel"], 2);

    // The next run finds no level 2 in the table: it says so (on the log) and plays nothing.
    json beyond = Mission(60, {{"SelectedLevel", 2}});
    Probe(beyond, 59, "HUDCanvas/Kills", "UIText", "text");
    At(beyond, 59, "probe", json::array({{{"component", "LevelManager"}, {"static", "m_CurrentLevel"}}}));
    const ScenarioOutput b = RunMission(beyond, "mission-beyond");
    ASSERT_EQ(b.exitCode, 0) << b.error;
    EXPECT_EQ(Text(b, 59, "HUDCanvas/Kills"), "0");
}

// Pausing in the car stops the clock and hides the vehicle panel; resuming still in the car
// shows it again, without the on-foot panel's driving set over it; Escape toggles both ways;
// getting out leaves the on-foot controls alone.
TEST(MissionPanels, PauseWhileDrivingHidesTheVehiclePanelAndResumeShowsIt) {
    json s = Mission(200, json::object());
    Call(s, 30, "Car", "UseVehicleNew2", "Action", {1});
    At(s, 80, "press", {"Escape"});
    Probe(s, 81, "LevelCanvas/VehiclePanel", "GameObject", "active");
    Probe(s, 81, "LevelCanvas/PausePanel", "GameObject", "active");
    Probe(s, 81, kManager, "LevelManager", "m_Paused");
    At(s, 100, "press", {"Escape"});
    Probe(s, 101, "LevelCanvas/VehiclePanel", "GameObject", "active");
    Probe(s, 101, "LevelCanvas/PausePanel", "GameObject", "active");
    Probe(s, 101, "LevelCanvas/OnFoot", "GameObject", "active");
    Probe(s, 101, "LevelCanvas/OnFoot/Steering", "GameObject", "active");
    Probe(s, 101, "LevelCanvas/OnFoot/JumpButton", "GameObject", "active");
    Probe(s, 101, "VehicleCanvas", "Canvas", "enabled");
    Probe(s, 101, "HUDCanvas", "Canvas", "enabled");
    Call(s, 130, "Car", "UseVehicleNew2", "Action", {2});
    Probe(s, 131, "LevelCanvas/VehiclePanel", "GameObject", "active");
    Probe(s, 131, "LevelCanvas/OnFoot/Steering", "GameObject", "active");
    Probe(s, 131, "LevelCanvas/OnFoot/JumpButton", "GameObject", "active");
    const ScenarioOutput out = RunMission(s, "mission-pause");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_FALSE(Active(out, 81, "LevelCanvas/VehiclePanel"));
    EXPECT_TRUE(Active(out, 81, "LevelCanvas/PausePanel"));
    EXPECT_EQ(out.Probe(81, kManager, "LevelManager", "m_Paused"), true);
    EXPECT_TRUE(Active(out, 101, "LevelCanvas/VehiclePanel"));
    EXPECT_FALSE(Active(out, 101, "LevelCanvas/PausePanel"));
    EXPECT_TRUE(Active(out, 101, "LevelCanvas/OnFoot"));
    EXPECT_FALSE(Active(out, 101, "LevelCanvas/OnFoot/Steering")) << "two driving sets";
    EXPECT_FALSE(Active(out, 101, "LevelCanvas/OnFoot/JumpButton"));
    // A scene with both vehicles keeps the vehicle canvas while the car is driven.
    EXPECT_EQ(out.Probe(101, "VehicleCanvas", "Canvas", "enabled"), true);
    EXPECT_EQ(out.Probe(101, "HUDCanvas", "Canvas", "enabled"), false);
    EXPECT_FALSE(Active(out, 131, "LevelCanvas/VehiclePanel")) << "the vehicle panel on foot";
    EXPECT_FALSE(Active(out, 131, "LevelCanvas/OnFoot/Steering"));
    EXPECT_TRUE(Active(out, 131, "LevelCanvas/OnFoot/JumpButton"));
}

TEST(MissionPanels, TheCanvasTakesTheLayoutSizeFor16To9And4To3AndKeepsItOtherwise) {
    struct Case {
        float aspect;
        float width, height;
    };
    for (const Case& c :
         {Case{16.0f / 10.0f, 1280, 720}, Case{16.0f / 9.0f, 1152, 648}, Case{4.0f / 3.0f, 800, 600}}) {
        json s = Mission(3, json::object());
        At(s, 0, "set",
           {{"path", kCamera}, {"component", "Camera"}, {"field", "aspect"}, {"value", c.aspect}});
        Probe(s, 2, "LevelCanvas", "Canvas", "referenceResolution");
        const ScenarioOutput out = RunMission(s, "mission-aspect");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        const json& r = out.Probe(2, "LevelCanvas", "Canvas", "referenceResolution");
        ASSERT_TRUE(r.is_array()) << c.aspect;
        EXPECT_FLOAT_EQ(r[0].get<float>(), c.width) << c.aspect;
        EXPECT_FLOAT_EQ(r[1].get<float>(), c.height) << c.aspect;
    }
}

// The player dies: the ragdoll's fade turns the HUD off, greys the damage overlay, and ends on
// the failed panel.
TEST(MissionPanels, DeathFadesIntoTheFailedPanel) {
    json s = Mission(480, json::object());
    At(s, 30, "send",
       {{"path", "Player"}, {"message", "ApplyDamage"}, {"arg", 5000.0}, {"delivery", "upward"}});
    Probe(s, 60, "HUDCanvas", "Canvas", "enabled");
    Probe(s, 60, kManager, "LevelManager", "m_Failed");
    Probe(s, 479, kManager, "LevelManager", "m_Failed");
    Probe(s, 479, "LevelCanvas/FailedPanel", "GameObject", "active");
    Probe(s, 479, "HUDCanvas/Damage", "UIImage", "color");
    const ScenarioOutput out = RunMission(s, "mission-death");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(60, "HUDCanvas", "Canvas", "enabled"), false);
    EXPECT_EQ(out.Probe(60, kManager, "LevelManager", "m_Failed"), false);
    EXPECT_EQ(out.Probe(479, kManager, "LevelManager", "m_Failed"), true);
    EXPECT_TRUE(Active(out, 479, "LevelCanvas/FailedPanel"));
    const json& c = out.Probe(479, "HUDCanvas/Damage", "UIImage", "color");
    ASSERT_TRUE(c.is_array());
    EXPECT_FLOAT_EQ(c[3].get<float>(), 0.5f);
}

TEST(MissionPanels, RateUsOpensTheStorePageOfTheApplication) {
    std::string opened;
    auto saved = LevelManager::UrlOpener();
    LevelManager::UrlOpener() = [&](const std::string& url) { opened = url; };
    json s = Mission(10, json::object());
    Call(s, 5, kManager, "LevelManager", "RateUsButton");
    const ScenarioOutput out = RunMission(s, "mission-rate");
    LevelManager::UrlOpener() = saved;
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(opened, "https://play.example.com/store/apps/details?id=com.dropzone.game");
}

// A drop: the player stands on the ground where the scene put him until the level places him in
// the sky, and the statement after landing must wait for the real landing.
TEST(MissionChain, ADropShowsTheParachuteOrderFirstAndTheCarOrderOnlyAfterLanding) {
    json s = Mission(1200, {{"SelectedLevel", 0}});
    s["scene"] = "data/scenes/mission.json";
    At(s, 0, "cursor", "locked");
    At(s, 200, "press", json::array({"Space"})); // the canopy, after the order to open it
    for (int frame : {60, 130, 600, 1190}) {
        Probe(s, frame, kPopupText, "UIText", "text");
        At(s, frame, "probe",
           json::array(
               {{{"path", "LevelCanvas/MissionPopup"}, {"component", "GameObject"}, {"field", "active"}}}));
        Probe(s, frame, "Player", "PlayerController", "grounded");
    }
    const ScenarioOutput out = RunMission(s, "mission-drop-statements");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_FALSE(Active(out, 60, "LevelCanvas/MissionPopup")) << Text(out, 60, kPopupText);
    EXPECT_TRUE(Active(out, 130, "LevelCanvas/MissionPopup"));
    EXPECT_EQ(Text(out, 130, kPopupText), "Open your parachute over the drop zone");
    EXPECT_EQ(out.Probe(600, "Player", "PlayerController", "grounded"), false);
    // The canopy is open: the next order waits for the ground.
    EXPECT_EQ(Text(out, 600, kPopupText), "Open your parachute over the drop zone");
    ASSERT_EQ(out.Probe(1190, "Player", "PlayerController", "grounded"), true) << "not landed by frame 1190";
    EXPECT_EQ(Text(out, 1190, kPopupText), "Get into the car");
}

} // namespace
} // namespace dz
