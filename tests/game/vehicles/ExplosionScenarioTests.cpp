// The blast object and the helicopter's wreck, through the runner in the vehicles scene.

#include "tests/game/vehicles/VehicleScenario.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

// A blast (radius 12, damage 300) 2 units beside the player's body: the ray reaches him, so he
// takes trunc((1 - c) x 300) / 2 with c = |centre - (position + 1 up)| / 12, and the blast is gone
// after its 4 s.
TEST(Blast, HurtsThePlayerItReaches) {
    json s = VehiclesScenario(300);
    s["trace"] = json::array({"object"});
    Set(s, 0, "Player", "HealthControllerPlayer", "regenerationSpeed", 0.0);
    s["spawn"] = json::array(
        {{{"template", "HeliExplosion"}, {"name", "Blast"}, {"position", json::array({-37.6, 1.1, -43})}}});
    At(s, 0, "probe", json::array({Probe("Player", "Transform", "position")}));
    At(s, 2, "probe", json::array({Probe("Player", "HealthControllerPlayer", "hitPoints")}));
    ScenarioOutput out = RunVehicles(s, "blast_player");
    const float px = out.Axis(0, "Player", "Transform", "position", 0);
    const float py = out.Axis(0, "Player", "Transform", "position", 1);
    const float pz = out.Axis(0, "Player", "Transform", "position", 2);
    const float d = std::sqrt((px + 37.6f) * (px + 37.6f) + (py + 1.0f - 1.1f) * (py + 1.0f - 1.1f) +
                              (pz + 43.0f) * (pz + 43.0f));
    const int damage = static_cast<int>(std::trunc((1.0f - std::min(d / 12.0f, 1.0f)) * 300.0f)) / 2;
    EXPECT_GT(damage, 100);
    EXPECT_FLOAT_EQ(out.Number(2, "Player", "HealthControllerPlayer", "hitPoints"), 200.0f - damage);
    EXPECT_EQ(out.CountEvents("destroyed", "Blast"), 1);
}

// Beside the crate stack, the bodies within a third of the radius that a ray from the centre
// reaches are sent the fall-off damage upward (a double) and pushed away; the barrels 30 units off
// are left alone.
TEST(Blast, SendsDamageToAndPushesTheBodiesItReaches) {
    json s = VehiclesScenario(10);
    s["trace"] = json::array({"message"});
    s["spawn"] = json::array(
        {{{"template", "HeliExplosion"}, {"name", "Blast"}, {"position", json::array({0, 0.5, 56.5})}}});
    At(s, 0, "probe", json::array({Probe("Obstacles/Crate3", "Transform", "position")}));
    At(s, 5, "probe", json::array({Probe("Obstacles/Crate3", "Transform", "position")}));
    ScenarioOutput out = RunVehicles(s, "blast_bodies");
    int nearCrate = 0, farCrate = 0;
    for (const json& e : out.events) {
        if (e.value("event", "") != "message" || e.value("message", "") != "ApplyDamage")
            continue;
        EXPECT_EQ(e.value("delivery", ""), "upward");
        if (e.value("path", "") == "Obstacles/Crate3")
            ++nearCrate;
        if (e.value("path", "").find("Barrel") != std::string::npos)
            ++farCrate;
    }
    EXPECT_GE(nearCrate, 1);
    EXPECT_EQ(farCrate, 0);
    EXPECT_GT(out.Axis(5, "Obstacles/Crate3", "Transform", "position", 2) -
                  out.Axis(0, "Obstacles/Crate3", "Transform", "position", 2),
              0.0f)
        << "pushed away from the centre";
}

// Burnt down with the pilot inside: the pilot is put out, the wreck shown at the helicopter's
// place and told "Enable" (a bang, a blast 5 units up, then the fire), and the helicopter removed.
TEST(Blast, ADestroyedHelicopterPutsThePilotOutAndBlowsUpItsWreck) {
    json s = VehiclesScenario(200);
    s["trace"] = json::array({"message", "object", "sound"});
    Set(s, 1, "Player", "Transform", "position", json::array({-3.0, 1.5, -94.3}));
    Set(s, 0, "Player", "MouseLookNew", "rotationX", 180.0); // from facing -x to facing +x
    Set(s, 0, kPlayerCamera, "MouseLookNew", "rotationY", -10.0);
    At(s, 10, "press", json::array({"E"}));
    Set(s, 60, kHeli, "HelicopterHealthNew", "hitPoints", 1.0);
    At(s, 150, "probe",
       json::array({Probe("Player", "GameObject", "active"), Probe("Wreck", "GameObject", "active")}));
    ScenarioOutput out = RunVehicles(s, "heli_destroyed");
    EXPECT_EQ(out.Probe(150, "Player", "GameObject", "active"), true);
    EXPECT_EQ(out.Probe(150, "Wreck", "GameObject", "active"), true);
    EXPECT_EQ(out.CountEvents("destroyed", "Helicopter"), 1);
    int enable = 0;
    for (const json& e : out.events)
        if (e.value("event", "") == "message" && e.value("message", "") == "Enable" &&
            e.value("path", "") == "Wreck") {
            ++enable;
            EXPECT_EQ(e["receivers"].get<int>(), 1);
        }
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(out.CountEvents("created", "HeliExplosion"), 1);
    EXPECT_EQ(out.CountEvents("created", "WreckFire"), 1);
    EXPECT_EQ(out.Sounds("explosion").size(), 1u);
}

} // namespace
} // namespace dz::test
