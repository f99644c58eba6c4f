// The car's driving figures in the vehicles scene, with the engine running and the driver's axes
// set directly: acceleration, braking, the 20-degree hill road, the parking slope and a full-lock
// turn. The engine starts at frame 125, after the car's own start-up has killed it twice.

#include "tests/game/vehicles/VehicleScenario.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace dz::test {
namespace {

constexpr int kStart = 125;
const std::string kRC = "RaycastCar";

json CarProbes() {
    return json::array({Probe(kCar, kRC, "kmh"), Probe(kCar, kRC, "speed"),
                        Probe(kCar, "Transform", "position"), Probe(kCar, "Transform", "rotation"),
                        Probe(kCar, kRC, "wheelsOnGround")});
}

glm::vec3 Position(const ScenarioOutput& out, int f) {
    return {out.Axis(f, kCar, "Transform", "position", 0), out.Axis(f, kCar, "Transform", "position", 1),
            out.Axis(f, kCar, "Transform", "position", 2)};
}

float UpY(const ScenarioOutput& out, int f) {
    const json& q = out.Probe(f, kCar, "Transform", "rotation");
    const glm::quat r(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
    return (r * glm::vec3(0, 1, 0)).y;
}

// From rest on the flat west straight, full throttle reaches 50 km/h within 5 s.
TEST(CarFigures, FromRestTo50KmhWithin5Seconds) {
    json s = VehiclesScenario(kStart + 301);
    DriveCarAlone(s, kStart);
    At(s, kStart, "axis", {{"Vertical", 1.0}});
    ProbeEvery(s, kStart, kStart + 301, 1, CarProbes());
    for (int f : {kStart + 5, kStart + 100})
        At(s, f, "probe",
           json::array({Probe("Car/EngineSound", "AudioSource", "pitch"), Probe(kCar, kRC, "rpm")}));
    ScenarioOutput out = RunVehicles(s, "car_accelerate");
    // The engine sound's pitch follows the revs: 0.6 at idle (800) up to 2.0 at 6800.
    for (int f : {kStart + 5, kStart + 100}) {
        const float rpm = out.Number(f, kCar, kRC, "rpm");
        EXPECT_NEAR(out.Number(f, "Car/EngineSound", "AudioSource", "pitch"),
                    0.6f + 1.4f * (rpm - 800.0f) / 6000.0f, 0.02f);
    }
    EXPECT_GT(out.Number(kStart + 100, kCar, kRC, "rpm"), out.Number(kStart + 5, kCar, kRC, "rpm"));
    int reached = -1;
    for (int f = kStart; f <= kStart + 300 && reached < 0; ++f)
        if (out.Number(f, kCar, kRC, "kmh") >= 50.0f)
            reached = f;
    ASSERT_GE(reached, 0) << "50 km/h not reached in 5 s";
    EXPECT_LE((reached - kStart) / 60.0, 5.0);
    RecordProperty("secondsTo50", std::to_string((reached - kStart) / 60.0));
}

// At 50 km/h or more the brake stops the car within 15 units.
TEST(CarFigures, StopsFrom50KmhWithin15Units) {
    const int brakeAt = kStart + 200;
    json s = VehiclesScenario(brakeAt + 240);
    DriveCarAlone(s, kStart);
    At(s, kStart, "axis", {{"Vertical", 1.0}});
    At(s, brakeAt, "axis", {{"Vertical", -1.0}});
    ProbeEvery(s, brakeAt - 1, brakeAt + 240, 1, CarProbes());
    ScenarioOutput out = RunVehicles(s, "car_brake");
    ASSERT_GE(out.Number(brakeAt - 1, kCar, kRC, "kmh"), 50.0f);
    int stopped = -1;
    for (int f = brakeAt; f < brakeAt + 240 && stopped < 0; ++f)
        if (out.Number(f, kCar, kRC, "speed") <= 0.05f)
            stopped = f;
    ASSERT_GE(stopped, 0) << "the car never stopped";
    const float distance = glm::length(Position(out, stopped) - Position(out, brakeAt - 1));
    EXPECT_LE(distance, 15.0f);
    RecordProperty("stoppingDistance", std::to_string(distance));
}

// From a standstill at the foot of the 20-degree hill road, full throttle climbs to its top
// (8.2 units up) and keeps going at a useful speed on the slope.
TEST(CarFigures, ClimbsThe20DegreeHillRoadFromAStandstill) {
    json s = VehiclesScenario(kStart + 600);
    Set(s, 1, kCar, "Transform", "position", json::array({80, 0.05, -46}));
    DriveCarAlone(s, kStart);
    At(s, kStart, "axis", {{"Vertical", 1.0}});
    ProbeEvery(s, kStart, kStart + 600, 10, CarProbes());
    ScenarioOutput out = RunVehicles(s, "car_climb");
    int top = -1;
    float slowestOnSlope = 1e9f;
    for (int f = kStart; f < kStart + 600 && top < 0; f += 10) {
        const glm::vec3 p = Position(out, f);
        if (p.y > 7.5f)
            top = f;
        else if (p.z > -36.0f)
            slowestOnSlope = std::min(slowestOnSlope, out.Number(f, kCar, kRC, "kmh"));
    }
    ASSERT_GE(top, 0) << "the car never reached the top of the hill road";
    EXPECT_LE((top - kStart) / 60.0, 6.0);
    EXPECT_GT(slowestOnSlope, 15.0f);
}

// Parked (engine off) on the 15-degree parking slope, the car creeps less than 0.01 units in 10 s
// once it has settled.
TEST(CarFigures, ParkedOnA15DegreeSlopeCreepsLessThanACentimetreIn10Seconds) {
    json s = VehiclesScenario(1000);
    // Half way up the slope, its top surface at 15 degrees: the car stands on it, nose up.
    Set(s, 130, kCar, "Transform", "position", json::array({-80, 4.3, -4.5}));
    Set(s, 130, kCar, "Transform", "rotation", json::array({-15, 0, 0}));
    At(s, 300, "probe", CarProbes());
    At(s, 900, "probe", CarProbes());
    ScenarioOutput out = RunVehicles(s, "car_park");
    EXPECT_EQ(out.Number(300, kCar, kRC, "wheelsOnGround"), 4);
    const float creep = glm::length(Position(out, 900) - Position(out, 300));
    EXPECT_LT(creep, 0.01f);
    RecordProperty("creep", std::to_string(creep));
}

// A full-lock turn entered at 40 km/h keeps the car on its wheels all the way round.
TEST(CarFigures, AFullLockTurnAt40KmhDoesNotRollOver) {
    json s = VehiclesScenario(kStart + 700);
    DriveCarAlone(s, kStart);
    At(s, kStart, "axis", {{"Vertical", 1.0}});
    ProbeEvery(s, kStart, kStart + 700, 2, CarProbes());
    ScenarioOutput out = RunVehicles(s, "car_turn_probe_speed");
    int at40 = -1;
    for (int f = kStart; f < kStart + 700 && at40 < 0; f += 2)
        if (out.Number(f, kCar, kRC, "kmh") >= 40.0f)
            at40 = f;
    ASSERT_GE(at40, 0);
    json t = VehiclesScenario(at40 + 600);
    DriveCarAlone(t, kStart);
    At(t, kStart, "axis", {{"Vertical", 1.0}});
    At(t, at40, "axis", {{"Vertical", 0.4}, {"Horizontal", 1.0}});
    ProbeEvery(t, at40, at40 + 600, 2, CarProbes());
    ScenarioOutput turn = RunVehicles(t, "car_turn");
    float lowestUp = 1.0f, turned = 0.0f;
    for (int f = at40; f < at40 + 600; f += 2) {
        lowestUp = std::min(lowestUp, UpY(turn, f));
        const json& q = turn.Probe(f, kCar, "Transform", "rotation");
        turned = std::max(turned, std::fabs(q[1].get<float>()));
    }
    EXPECT_GT(lowestUp, 0.9f) << "the car leaned over more than 25 degrees";
    EXPECT_GT(turned, 0.7f) << "the car did not turn round";
}

} // namespace
} // namespace dz::test
