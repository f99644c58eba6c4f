// The HUD's displays on the mission test level through the real runner: the damage overlay, the
// rounds text, the buy-point text, the score and the hit marker (with and without a score
// manager), the vehicle canvas with speed and fuel, and the HUD without a player.

#include "tests/game/flow/MissionScenario.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace dz {
namespace {

using namespace test;

float Opacity(const ScenarioOutput& out, int frame, const std::string& path, const std::string& component) {
    const json& c = out.Probe(frame, path, component, "color");
    return c.is_array() ? c[3].get<float>() : -1e9f;
}

TEST(HUD, DamageOverlayIsClearUntilAHitHalfRightAfterItAndFullAfterAHurtingFall) {
    json s = Mission(300);
    Probe(s, 20, "HUDCanvas/Damage", "UIImage", "color");
    At(s, 30, "send",
       {{"path", "Player"}, {"message", "ApplyDamage"}, {"arg", 10.0}, {"delivery", "upward"}});
    Probe(s, 30, "HUDCanvas/Damage", "UIImage", "color");
    Probe(s, 150, "HUDCanvas/Damage", "UIImage", "color");
    At(s, 200, "send", {{"path", "Player"}, {"message", "PlayerFallDamage"}, {"arg", 10}});
    Probe(s, 200, "HUDCanvas/Damage", "UIImage", "color");
    Probe(s, 20, "HUDCanvas/HitCross", "UIImage", "color");
    Probe(s, 20, "HUDCanvas/Health", "UIText", "text");
    const ScenarioOutput out = RunMission(s, "hud-damage");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_LE(Opacity(out, 20, "HUDCanvas/Damage", "UIImage"), 0.0f);
    EXPECT_NEAR(Opacity(out, 30, "HUDCanvas/Damage", "UIImage"), 0.5f, 0.02f);
    EXPECT_LE(Opacity(out, 150, "HUDCanvas/Damage", "UIImage"), 0.0f);
    EXPECT_GE(Opacity(out, 200, "HUDCanvas/Damage", "UIImage"), 1.0f);
    EXPECT_EQ(Opacity(out, 20, "HUDCanvas/HitCross", "UIImage"), 0.0f); // no hit yet
    EXPECT_EQ(Text(out, 20, "HUDCanvas/Health"), "200");                // the hit points
}

const std::string kInventory = "Player/MouseControl/kickGO/CameraHolder/MainCamera/Inventory";
const std::string kRifleEntry =
    "Player/MouseControl/kickGO/CameraHolder/WeaponCamera/kickGO2/WeaponHolder/AssaultRifleHolder";

// The rig starts with the assault rifle (30 rounds) in slot 0 and the pistol (12) in slot 1; the
// HUD shows the drawn one's rounds, dashes for an entry that hides them, and both slots' names.
TEST(HUD, RoundsShowForAWeaponThatShowsThemAndDashesOtherwise) {
    json s = Mission(260);
    Probe(s, 100, "HUDCanvas/Ammo", "UIText", "text");
    Probe(s, 100, "HUDCanvas/WeaponFirst", "UIText", "text");
    Probe(s, 100, "HUDCanvas/WeaponSecond", "UIText", "text");
    Set(s, 110, kRifleEntry, "WeaponListNew", "showAmmo", false);
    Probe(s, 110, "HUDCanvas/Ammo", "UIText", "text");
    At(s, 120, "press", json::array({"2"}));
    Probe(s, 250, "HUDCanvas/Ammo", "UIText", "text");
    const ScenarioOutput out = RunMission(s, "hud-ammo");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Text(out, 100, "HUDCanvas/Ammo"), "<size=30><color=#FFF24D>30</color></size>");
    EXPECT_EQ(Text(out, 100, "HUDCanvas/WeaponFirst"), "Assault Rifle");
    EXPECT_EQ(Text(out, 100, "HUDCanvas/WeaponSecond"), "Pistol");
    EXPECT_EQ(Text(out, 110, "HUDCanvas/Ammo"), "__  / __");
    EXPECT_EQ(Text(out, 250, "HUDCanvas/Ammo"), "<size=30><color=#FFF24D>12</color></size>");
}

// The buy-point text says "Not enough money" only when the price is above the player's score
// (0 on the test level).
TEST(HUD, WeaponInformationForPickupsAndBuyPoints) {
    struct Case {
        bool pickup, inUse;
        int price;
        std::string expected;
    };
    const Case cases[] = {
        {true, false, 0, "<size=8>Rifle</size>"},
        {true, true, 0, "Rifle is already equipped"},
        {false, false, 500, "Rifle \n Not enough money   [ Price = 500 ] "},
        {false, false, 0, "Rifle \n [ Price = 0 ] "},
    };
    for (const Case& c : cases) {
        json s = Mission(4);
        // The inventory's own look ray would rewrite these: it is switched off.
        Set(s, 0, kInventory, "WeaponsPlayer", "enabled", false);
        Set(s, 1, kInventory, "WeaponsPlayer", "showInfo", true);
        Set(s, 1, kInventory, "WeaponsPlayer", "pickupGUI", c.pickup);
        Set(s, 1, kInventory, "WeaponsPlayer", "wepInUseGUI", c.inUse);
        Set(s, 1, kInventory, "WeaponsPlayer", "textWepName", "Rifle");
        Set(s, 1, kInventory, "WeaponsPlayer", "wepPrice", c.price);
        Probe(s, 2, "HUDCanvas/WeaponInfo", "UIText", "text");
        const ScenarioOutput out = RunMission(s, "hud-info");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(Text(out, 2, "HUDCanvas/WeaponInfo"), c.expected);
    }
}

// The score side: a hit lights the hit marker, which fades over a second; a kill's points count
// up on the score. Without a score manager (its object off before the HUD starts) the marker is
// left as the scene set it, the score stays empty, and the other displays still update.
TEST(HUD, ScoreAndHitMarkerFollowTheScoreManagerAndStayPutWithoutOne) {
    for (const bool withScore : {true, false}) {
        SCOPED_TRACE(withScore ? "with a score manager" : "without one");
        json s = Mission(360);
        if (!withScore)
            Set(s, 0, "ScoreManager", "GameObject", "active", false);
        Call(s, 30, "ScoreManager", "ManagerScore", "DrawCrosshair");
        Call(s, 30, "ScoreManager", "ManagerScore", "addScore", {100});
        At(s, 40, "send",
           {{"path", "Player"}, {"message", "ApplyDamage"}, {"arg", 20.0}, {"delivery", "upward"}});
        for (int f : {29, 31, 100, 359}) {
            Probe(s, f, "HUDCanvas/HitCross", "UIImage", "color");
            Probe(s, f, "HUDCanvas/Score", "UIText", "text");
        }
        Probe(s, 100, "HUDCanvas/Health", "UIText", "text");
        Probe(s, 100, "Player", "HealthControllerPlayer", "hitPoints");
        Probe(s, 60, "HUDCanvas/Score", "UIText", "text");
        Probe(s, 60, "HUDCanvas/HitCross", "UIImage", "color");
        const ScenarioOutput out = RunMission(s, withScore ? "hud-score" : "hud-no-score");
        ASSERT_EQ(out.exitCode, 0) << out.error;
        EXPECT_EQ(Opacity(out, 29, "HUDCanvas/HitCross", "UIImage"), 0.0f);
        // The soldiers may have shot too: the display shows what the player has.
        const float hp = out.Number(100, "Player", "HealthControllerPlayer", "hitPoints");
        EXPECT_LE(hp, 180.0f);
        EXPECT_EQ(Text(out, 100, "HUDCanvas/Health"), std::to_string(static_cast<int>(hp)));
        if (withScore) {
            EXPECT_EQ(Text(out, 29, "HUDCanvas/Score"), "0");
            EXPECT_GT(Opacity(out, 31, "HUDCanvas/HitCross", "UIImage"), 0.9f);
            EXPECT_LE(Opacity(out, 100, "HUDCanvas/HitCross", "UIImage"), 0.0f);
            // Paid a second after the kill, then counted up over about three seconds.
            EXPECT_EQ(Text(out, 60, "HUDCanvas/Score"), "0");
            EXPECT_EQ(Text(out, 359, "HUDCanvas/Score"), "100");
        } else {
            for (int f : {31, 60, 100, 359}) {
                EXPECT_EQ(Opacity(out, f, "HUDCanvas/HitCross", "UIImage"), 0.0f);
                EXPECT_EQ(Text(out, f, "HUDCanvas/Score"), "");
            }
        }
    }
}

// In the helicopter (the car stays parked) the vehicle canvas stays on; getting out brings the
// on-foot canvas back.
TEST(HUD, TheVehicleCanvasStaysOnInTheHelicopterOfASceneWithACarToo) {
    json s = Mission(200);
    At(s, 10, "call",
       {{"path", "Helicopter/HeliBody"},
        {"component", "UseHelicopterScript"},
        {"method", "Action"},
        {"args", {1}}});
    Probe(s, 100, "VehicleCanvas", "Canvas", "enabled");
    Probe(s, 100, "HUDCanvas", "Canvas", "enabled");
    Probe(s, 100, "HUDCanvas/RootCross", "GameObject", "active");
    Probe(s, 100, "VehicleCanvas/Fuel", "UIText", "text");
    Probe(s, 100, "VehicleCanvas/Speed", "UIText", "text");
    At(s, 120, "call",
       {{"path", "Helicopter/HeliBody"},
        {"component", "UseHelicopterScript"},
        {"method", "Action"},
        {"args", {2}}});
    Probe(s, 180, "VehicleCanvas", "Canvas", "enabled");
    Probe(s, 180, "HUDCanvas", "Canvas", "enabled");
    const ScenarioOutput out = RunMission(s, "hud-vehicle");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(100, "VehicleCanvas", "Canvas", "enabled"), true);
    EXPECT_EQ(out.Probe(100, "HUDCanvas", "Canvas", "enabled"), false);
    EXPECT_EQ(out.Probe(100, "HUDCanvas/RootCross", "GameObject", "active"), false);
    // A full tank burns a third of the rotor speed a second: still 100% after a second or so.
    EXPECT_EQ(Text(out, 100, "VehicleCanvas/Fuel"), "FUEL 100%");
    EXPECT_NE(Text(out, 100, "VehicleCanvas/Speed").find(" KM/H"), std::string::npos);
    EXPECT_EQ(out.Probe(180, "VehicleCanvas", "Canvas", "enabled"), false);
    EXPECT_EQ(out.Probe(180, "HUDCanvas", "Canvas", "enabled"), true);
}

// Driving the car: the speed (also when backing up) and no fuel line (the car runs on none),
// after the helicopter's fuel was shown.
TEST(HUD, TheCarShowsItsSpeedBackingUpTooAndNoFuel) {
    json s = Mission(260);
    Call(s, 10, "Helicopter/HeliBody", "UseHelicopterScript", "Action", {1});
    Call(s, 60, "Helicopter/HeliBody", "UseHelicopterScript", "Action", {2});
    Call(s, 100, "Car", "UseVehicleNew2", "Action", {1});
    At(s, 130, "axis", {{"Vertical", -1.0}});
    Probe(s, 59, "VehicleCanvas/Fuel", "UIText", "text");
    Probe(s, 250, "VehicleCanvas/Fuel", "UIText", "text");
    Probe(s, 250, "VehicleCanvas/Speed", "UIText", "text");
    At(s, 250, "probe",
       json::array({{{"path", "Car"}, {"component", "RaycastCar"}, {"field", "kmh"}},
                    {{"path", "Car"}, {"component", "RaycastCar"}, {"field", "speed"}}}));
    const ScenarioOutput out = RunMission(s, "hud-car");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(Text(out, 59, "VehicleCanvas/Fuel"), "FUEL 100%");
    EXPECT_EQ(Text(out, 250, "VehicleCanvas/Fuel"), "");
    const float kmh = out.Number(250, "Car", "RaycastCar", "kmh");
    ASSERT_LT(out.Number(250, "Car", "RaycastCar", "speed"), -3.0f) << "the car backs up";
    EXPECT_EQ(Text(out, 250, "VehicleCanvas/Speed"), std::to_string(static_cast<int>(kmh)) + " KM/H");
}

TEST(HUD, WithoutAPlayerTheHUDIsOffAndStaysSo) {
    const json scene = {
        {"name", "hud-alone"},
        {"objects",
         {{{"name", "Main"}, {"components", {{{"type", "Canvas"}}}}},
          {{"name", "Info"},
           {"components", {{{"type", "UIRect"}}, {{"type", "UIText"}, {"fields", {{"text", "kept"}}}}}}},
          {{"name", "HUD"},
           {"components",
            {{{"type", "HUDManager"}, {"fields", {{"HUD_Main", "Main"}, {"Ammo", "Info"}}}}}}}}}};
    json s = {{"scene", scene}, {"frames", 10}, {"timeline", json::array()}};
    Probe(s, 9, "Main", "Canvas", "enabled");
    Probe(s, 9, "Info", "UIText", "text");
    const ScenarioOutput out = RunMission(s, "hud-alone");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(9, "Main", "Canvas", "enabled"), false);
    EXPECT_EQ(Text(out, 9, "Info"), "kept");
}

} // namespace
} // namespace dz
