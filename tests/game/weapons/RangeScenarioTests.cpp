// Every gun of the range through the real runner: standing still and aimed at the target 25
// units down the range, the first trigger pull hits it under the crosshair and the damage reaches
// the target's receivers.

#include "tests/game/player/ScenarioLines.h"

#include <string>

namespace dz::test {
namespace {

struct GunCase {
    int index; // the menu's gun number ("SelectedWeapon"), which puts the gun into the first slot
    const char* name;
};

class RangeGuns : public ::testing::TestWithParam<GunCase> {};

// The player stands at x = 1.75, in front of Target25_1; the eye is 1.7 above the ground and the
// target's chest about 1.25, so the view pitches down by atan(0.45 / 25) ≈ 1.03°: one frame of
// "Mouse Y" at −0.52 turns it by 2 × −0.52 degrees (sensitivity 2 at 60° field of view).
TEST_P(RangeGuns, AnAimedShotHitsTheTargetAt25Units) {
    const GunCase& c = GetParam();
    const std::string weapon = "Player/MouseControl/kickGO/CameraHolder/WeaponCamera/kickGO2/WeaponHolder/" +
                               std::string(c.name) + "Holder/" + c.name;
    const std::string text = R"({
      "scene": "data/scenes/range.json", "seed": 1, "frameTime": 0.015625, "frames": 200,
      "store": {"SelectedWeapon": )" +
                             std::to_string(c.index) + R"(},
      "timeline": [
        {"frame": 0, "set": {"path": "Player", "component": "Transform", "field": "position", "value": [1.75, 1.1, 0]}},
        {"frame": 30, "axis": {"Mouse Y": -0.52}}, {"frame": 31, "axis": {"Mouse Y": 0}},
        {"frame": 40, "hold": ["Fire2"]},
        {"frame": 130, "probe": [{"path": ")" +
                             weapon + R"(", "component": "ScriptWeapon", "field": "aiming"},
                                 {"path": ")" +
                             weapon + R"(", "component": "ScriptWeapon", "field": "gunActive"}]},
        {"frame": 131, "press": ["Fire1"]}
      ],
      "trace": ["message"]
    })";
    ScenarioOutput out = RunScenarioCapture(std::string("range_") + c.name, &text);
    EXPECT_EQ(out.Probe(130, weapon, "ScriptWeapon", "aiming"), true);
    EXPECT_EQ(out.Probe(130, weapon, "ScriptWeapon", "gunActive"), true);
    // The assault rifle fires bursts of three: its first round leaves before any kick and must
    // hit; the two after it climb with the recoil.
    const std::string name = c.name;
    const int rounds = name == "PumpShotgun" ? 10 : name == "AssaultRifle" ? 3 : 1; // pellets, the burst
    const int mustHit = name == "AssaultRifle" ? 1 : rounds;
    int setUps = 0, damages = 0, onTarget = 0, received = 0;
    for (const nlohmann::json& e : out.events) {
        if (e.value("event", "") != "message")
            continue;
        const std::string message = e.value("message", "");
        const std::string path = e.value("path", "");
        if (message == "SetUp")
            ++setUps;
        if (message != "ApplyDamage" || damages++ >= mustHit)
            continue;
        EXPECT_NE(path.find("Target25_1"), std::string::npos) << c.name << " struck " << path;
        onTarget += path.find("Target25_1") != std::string::npos ? 1 : 0;
        received += e.value("receivers", 0) > 0 ? 1 : 0;
    }
    EXPECT_EQ(setUps, rounds);
    EXPECT_EQ(onTarget, mustHit) << c.name;
    EXPECT_EQ(received, mustHit) << "the target's receivers took every hit";
}

INSTANTIATE_TEST_SUITE_P(Range, RangeGuns,
                         ::testing::Values(GunCase{1, "Pistol"}, GunCase{2, "SubmachineGun"},
                                           GunCase{0, "AssaultRifle"}, GunCase{3, "PumpShotgun"},
                                           GunCase{4, "SniperRifle"}, GunCase{5, "LightMachineGun"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dz::test
