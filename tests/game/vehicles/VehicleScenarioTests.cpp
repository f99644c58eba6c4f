// Getting into and out of the package car, through the use ray on the player's view.

#include "tests/game/vehicles/VehicleScenario.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

const std::string kUse = "UseVehicleNew2";

// E pressed at frame 130 (after the car's own start-up) and held: the ray rests on the car within
// 2 units, so the car is entered at once; the entry blocks for 0.4 s (24 frames), after which the
// held key leaves again.
TEST(CarUse, EPressedOnTheCarEntersAndHeldPastTheEntryLeaves) {
    json s = VehiclesScenario(170);
    LookAtCar(s);
    At(s, 130, "hold", json::array({"E"}));
    At(s, 129, "probe",
       json::array({Probe("HUD", "HUDManager", "ShowInfo"), Probe("Canvas/UseKey", "GameObject", "active")}));
    for (int f : {130, 150, 153, 156})
        At(s, f, "probe",
           json::array({Probe(kCar, kUse, "inCar"), Probe(kCar, "RaycastCar", "engineRunning"),
                        Probe("Canvas/RootCross", "GameObject", "active")}));
    At(s, 130, "probe", json::array({Probe("Car/Player", "GameObject", "active")}));
    At(s, 160, "probe", json::array({Probe("Player", "GameObject", "active")}));
    ScenarioOutput out = RunVehicles(s, "car_enter_hold");
    EXPECT_EQ(out.Probe(129, "HUD", "HUDManager", "ShowInfo"), true);
    EXPECT_EQ(out.Probe(129, "Canvas/UseKey", "GameObject", "active"), true);
    EXPECT_EQ(out.Probe(130, kCar, kUse, "inCar"), true);
    EXPECT_EQ(out.Probe(130, kCar, "RaycastCar", "engineRunning"), true);
    EXPECT_EQ(out.Probe(130, "Car/Player", "GameObject", "active"), false);
    EXPECT_EQ(out.Probe(130, "Canvas/RootCross", "GameObject", "active"), false);
    EXPECT_EQ(out.Probe(150, kCar, kUse, "inCar"), true); // 20 frames: still blocked
    EXPECT_EQ(out.Probe(153, kCar, kUse, "inCar"), true);
    // 0.4 s after the entry (frame 154) the block ends; the key still held leaves in the next frame.
    EXPECT_EQ(out.Probe(156, kCar, kUse, "inCar"), false);
    EXPECT_EQ(out.Probe(156, kCar, "RaycastCar", "engineRunning"), false);
    EXPECT_EQ(out.Probe(156, "Canvas/RootCross", "GameObject", "active"), true);
    EXPECT_EQ(out.Probe(160, "Player", "GameObject", "active"), true);
}

// Without the car in reach nothing happens: the player turned away presses E.
TEST(CarUse, EPressedWithNothingInReachDoesNothing) {
    json s = VehiclesScenario(20);
    Set(s, 0, "Player", "Transform", "rotation", json::array({0, 90, 0}));
    At(s, 10, "press", json::array({"E"}));
    At(s, 11, "probe", json::array({Probe(kCar, kUse, "inCar"), Probe("HUD", "HUDManager", "ShowInfo")}));
    ScenarioOutput out = RunVehicles(s, "car_nothing_in_reach");
    EXPECT_EQ(out.Probe(11, kCar, kUse, "inCar"), false);
    EXPECT_EQ(out.Probe(11, "HUD", "HUDManager", "ShowInfo"), false);
}

// The use ray meets more than vehicles within reach: the ground beside the car when the view is
// a little too low, a crate in front. Only the car offers E; over the others there is no prompt,
// and E sends nothing and logs nothing (before, the prompt showed over the ground, the press went
// to the ground with an error, and the player stood beside the car pressing E in vain).
TEST(CarUse, OnlyWhatCanBeUsedShowsThePromptAndTakesE) {
    struct Case {
        const char* name;
        float heading, pitch;
        bool crateAhead;
        bool usable;
    };
    const Case cases[] = {
        {"the car's side", -90.0f, -25.0f, false, true},
        {"the ground short of the car", -90.0f, -70.0f, false, false},
        {"a crate ahead", 90.0f, -25.0f, true, false},
    };
    for (const Case& c : cases) {
        json s = VehiclesScenario(140);
        s["trace"] = json::array({"message", "log"});
        Set(s, 0, "Player", "Transform", "rotation", json::array({0, c.heading, 0}));
        Set(s, 0, kPlayerCamera, "MouseLookNew", "rotationY", c.pitch);
        if (c.crateAhead)
            Set(s, 0, "Obstacles/Crate0", "Transform", "position", json::array({-36.4, 0.8, -45}));
        At(s, 129, "probe", json::array({Probe("HUD", "HUDManager", "ShowInfo")}));
        At(s, 130, "press", json::array({"E"}));
        At(s, 131, "probe", json::array({Probe(kCar, kUse, "inCar")}));
        ScenarioOutput out = RunVehicles(s, "car_use_what_is_ahead");
        ASSERT_TRUE(out.error.empty()) << c.name << ": " << out.error;
        EXPECT_EQ(out.Probe(129, "HUD", "HUDManager", "ShowInfo"), c.usable) << c.name;
        EXPECT_EQ(out.Probe(131, kCar, kUse, "inCar"), c.usable) << c.name;
        int actions = 0, errors = 0;
        for (const json& e : out.events) {
            actions += e.value("event", "") == "message" && e.value("message", "") == "Action";
            errors += e.value("frame", 0) >= 130 && e.value("event", "") == "log" &&
                      e.value("level", "") == "error";
        }
        EXPECT_EQ(actions, c.usable ? 1 : 0) << c.name;
        EXPECT_EQ(errors, 0) << c.name << ": an error from the press";
    }
}

// Entering, driving 25 units and leaving: the player stands where the car carried it (its side
// of the car, not the spot it got in at), and the car's off-screen indicator exists only while the
// player is on foot after the first exit.
TEST(CarUse, LeavingPutsThePlayerWhereItRodeAndMarksTheCar) {
    json s = VehiclesScenario(560);
    LookAtCar(s);
    At(s, 100, "probe", json::array({Probe("Canvas/OffScree", "OffScreenIndicator", "targetCount")}));
    At(s, 130, "press", json::array({"E"}));
    At(s, 160, "axis", {{"Vertical", 1.0}});
    At(s, 299, "probe",
       json::array({Probe("CarCamera", "Transform", "position"), Probe(kCar, "Transform", "position")}));
    At(s, 300, "axis", {{"Vertical", 0.0}});
    At(s, 300, "hold", json::array({"Space"}));
    At(s, 420, "probe",
       json::array({Probe(kCar, "Transform", "position"), Probe(kCar, "RaycastCar", "kmh")}));
    At(s, 420, "hold", json::array({"E"}));
    At(s, 430, "release", json::array({"E", "Space"}));
    At(s, 425, "probe", json::array({Probe("Canvas/OffScree", "OffScreenIndicator", "targetCount")}));
    At(s, 440, "probe",
       json::array({Probe("Player", "Transform", "position"), Probe(kCar, "Transform", "position")}));
    At(s, 440, "probe", json::array({Probe(kCar, kUse, "inCar")}));
    At(s, 470, "probe", json::array({Probe("Canvas/OffScree", "OffScreenIndicator", "targetCount")}));
    At(s, 500, "press", json::array({"E"}));
    At(s, 540, "probe",
       json::array(
           {Probe("Canvas/OffScree", "OffScreenIndicator", "targetCount"), Probe(kCar, kUse, "inCar")}));
    ScenarioOutput out = RunVehicles(s, "car_ride_and_leave");
    EXPECT_EQ(out.Number(100, "Canvas/OffScree", "OffScreenIndicator", "targetCount"), 0);
    const float carZ = out.Axis(420, kCar, "Transform", "position", 2);
    EXPECT_GT(carZ - (-45.0f), 15.0f) << "the car should have been driven forward";
    EXPECT_LT(out.Number(420, kCar, "RaycastCar", "kmh"), 1.0f);
    // While driving, the car's own camera (unparented) follows 7.5 behind the point 1.6 above it.
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float d = out.Axis(299, "CarCamera", "Transform", "position", a) -
                        out.Axis(299, kCar, "Transform", "position", a) - (a == 1 ? 1.6f : 0.0f);
        d2 += d * d;
    }
    EXPECT_NEAR(std::sqrt(d2), 7.5f, 0.3f);
    EXPECT_LT(out.Axis(299, "CarCamera", "Transform", "position", 2),
              out.Axis(299, kCar, "Transform", "position", 2));
    EXPECT_EQ(out.Probe(440, kCar, kUse, "inCar"), false);
    // The player rode at its offset beside the car (2.4 units to its right when it got in).
    const float px = out.Axis(440, "Player", "Transform", "position", 0);
    const float pz = out.Axis(440, "Player", "Transform", "position", 2);
    const float cx = out.Axis(440, kCar, "Transform", "position", 0);
    const float cz = out.Axis(440, kCar, "Transform", "position", 2);
    EXPECT_NEAR(Len(px - cx, pz - cz), 2.4f, 0.3f);
    EXPECT_GT(pz - (-45.0f), 15.0f) << "the player was put back where it got in";
    // The marker is added 0.3 s after the exit and removed on the next entry.
    EXPECT_EQ(out.Number(425, "Canvas/OffScree", "OffScreenIndicator", "targetCount"), 0);
    EXPECT_EQ(out.Number(470, "Canvas/OffScree", "OffScreenIndicator", "targetCount"), 1);
    EXPECT_EQ(out.Probe(540, kCar, kUse, "inCar"), true);
    EXPECT_EQ(out.Number(540, "Canvas/OffScree", "OffScreenIndicator", "targetCount"), 0);
}

// The car's trigger sends "Damage" 500 upward from what enters it, but never to the player: a
// crate dropped into it is hit, the player standing in it is not.
TEST(CarUse, WhatRunsIntoTheCarTakesDamageButThePlayerDoesNot) {
    json s = VehiclesScenario(60);
    s["trace"] = json::array({"message"});
    Set(s, 10, "Player", "Transform", "position", json::array({-40, 1.1, -42.4}));
    Set(s, 30, "Obstacles/Crate0", "Transform", "position", json::array({-40, 0.8, -42.5}));
    ScenarioOutput out = RunVehicles(s, "car_run_over");
    int toPlayer = 0, toCrate = 0;
    for (const json& e : out.events) {
        if (e.value("event", "") != "message" || e.value("message", "") != "Damage")
            continue;
        if (e.value("path", "").find("Player") != std::string::npos)
            ++toPlayer;
        if (e.value("path", "") == "Obstacles/Crate0") {
            ++toCrate;
            EXPECT_EQ(e.value("delivery", ""), "upward");
        }
    }
    EXPECT_EQ(toPlayer, 0);
    EXPECT_EQ(toCrate, 1);
}

// The vehicles' operations through the runner's call, as a test or a level script uses them:
// the car's engine started and killed, the car marked on the off-screen indicator and taken off
// again (by path), the list built from the scene, emptied, and the helicopter blown up at once.
TEST(VehicleOperations, CalledByNameTheyDoWhatTheySay) {
    json s = VehiclesScenario(40);
    s["trace"] = json::array({"object"});
    auto call = [&](int frame, const std::string& path, const std::string& component,
                    const std::string& method, const json& args) {
        At(s, frame, "call", {{"path", path}, {"component", component}, {"method", method}, {"args", args}});
    };
    const std::string ind = "Canvas/OffScree";
    const json probes = json::array(
        {Probe(kCar, "RaycastCar", "engineRunning"), Probe(ind, "OffScreenIndicator", "targetCount")});
    call(5, kCar, "RaycastCar", "StartEngine", json::array());
    call(5, ind, "OffScreenIndicator", "AddIndicator", json::array({"Car", 1}));
    At(s, 5, "probe", probes);
    call(10, kCar, "RaycastCar", "KillEngine", json::array());
    call(10, ind, "OffScreenIndicator", "RemoveIndicator", json::array({"Car"}));
    At(s, 10, "probe", probes);
    call(15, ind, "OffScreenIndicator", "AddIndicator", json::array({"Helicopter/HeliBody", 1}));
    call(15, ind, "OffScreenIndicator", "AddIndicator", json::array({"Car", 1}));
    At(s, 15, "probe", probes);
    call(20, ind, "OffScreenIndicator", "RemoveAll", json::array());
    At(s, 20, "probe", probes);
    call(25, ind, "OffScreenIndicator", "BuildTargets", json::array());
    At(s, 25, "probe", probes);
    call(30, kHeli, "HelicopterHealthNew", "Detonate", json::array());
    At(s, 32, "probe", json::array({Probe("Wreck", "GameObject", "active")})); // unparented
    ScenarioOutput out = RunVehicles(s, "vehicle_operations");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.Probe(5, kCar, "RaycastCar", "engineRunning"), true);
    EXPECT_EQ(out.Number(5, ind, "OffScreenIndicator", "targetCount"), 1);
    EXPECT_EQ(out.Probe(10, kCar, "RaycastCar", "engineRunning"), false);
    EXPECT_EQ(out.Number(10, ind, "OffScreenIndicator", "targetCount"), 0);
    EXPECT_EQ(out.Number(15, ind, "OffScreenIndicator", "targetCount"), 2);
    EXPECT_EQ(out.Number(20, ind, "OffScreenIndicator", "targetCount"), 0);
    // Built from the scene: the car template's own OffScreenTarget.
    EXPECT_EQ(out.Number(25, ind, "OffScreenIndicator", "targetCount"), 1);
    EXPECT_EQ(out.Probe(32, "Wreck", "GameObject", "active"), true);
    EXPECT_EQ(out.CountEvents("destroyed", "Helicopter"), 1) << "the helicopter goes, its wreck stays";
}

// A call that does not fit is refused by name (status 2): a car's operation takes no argument.
TEST(VehicleOperations, AWrongArgumentCountIsRefused) {
    json s = VehiclesScenario(3);
    At(s, 1, "call", {{"path", kCar}, {"component", "RaycastCar"}, {"method", "StartEngine"}, {"args", {1}}});
    std::FILE* sink = std::tmpfile();
    const ScenarioResult r = RunScenarioText(s.dump(), "vehicle_operation_bad_args", sink);
    std::fclose(sink);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.error.find("call RaycastCar.StartEngine on Car: takes 0 arguments, got 1"), std::string::npos)
        << r.error;
}

} // namespace
} // namespace dz::test
