// The helicopter on its pad in the vehicles scene: entry and exit, the rotor's spin-down and
// sound, the inputs' reset, the rotor strike, the burning, the dust and the discs.

#include "tests/game/vehicles/VehicleScenario.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

const std::string kHC = "HelicopterControllerNew";
const std::string kHH = "HelicopterHealthNew";
const std::string kUH = "UseHelicopterScript";
constexpr float kDt = 1.0f / 60.0f;

// The player beside the cabin, looking at it.
void StandAtHelicopter(json& s) {
    Set(s, 1, "Player", "Transform", "position", json::array({-3.0, 1.5, -94.3}));
    Set(s, 0, "Player", "MouseLookNew", "rotationX", 180.0); // from facing -x to facing +x
    Set(s, 0, kPlayerCamera, "MouseLookNew", "rotationY", -10.0);
}

// E enters; 0.4 s later the pilot has the controls and the rotor spins up by 0.01 a frame; the
// touch interface stays as it was; holding E afterwards leaves and hands the controls back.
TEST(Helicopter, EntryHandsOverTheControlsAndLeavesTheTouchPanelAlone) {
    json s = VehiclesScenario(120);
    StandAtHelicopter(s);
    At(s, 10, "press", json::array({"E"}));
    json probes = json::array({Probe(kHeli, kUH, "inCar"), Probe(kHeli, kHC, "controlsEnabled"),
                               Probe(kHeli, kHC, "rotor_Velocity"), Probe(kHeli, kHC, "playerInside"),
                               Probe("Canvas/Joystick", "GameObject", "active"),
                               Probe("Canvas/JumpButton", "GameObject", "active")});
    ProbeEvery(s, 9, 60, 1, probes);
    At(s, 80, "hold", json::array({"E"}));
    At(s, 90, "probe", probes);
    At(s, 90, "probe",
       json::array({Probe("Player", "GameObject", "active"), Probe("Player", "Transform", "position")}));
    ScenarioOutput out = RunVehicles(s, "heli_enter");
    EXPECT_EQ(out.Probe(10, kHeli, kUH, "inCar"), true);
    EXPECT_EQ(out.Probe(33, kHeli, kHC, "controlsEnabled"), false);
    EXPECT_EQ(out.Probe(35, kHeli, kHC, "controlsEnabled"), true);
    EXPECT_EQ(out.Probe(35, kHeli, kHC, "playerInside"), true);
    EXPECT_NEAR(out.Number(45, kHeli, kHC, "rotor_Velocity") - out.Number(44, kHeli, kHC, "rotor_Velocity"),
                0.01f, 1e-5f);
    for (int f : {9, 10, 35, 90}) {
        EXPECT_EQ(out.Probe(f, "Canvas/Joystick", "GameObject", "active"), true);
        EXPECT_EQ(out.Probe(f, "Canvas/JumpButton", "GameObject", "active"), true);
    }
    EXPECT_EQ(out.Probe(90, kHeli, kUH, "inCar"), false);
    EXPECT_EQ(out.Probe(90, kHeli, kHC, "controlsEnabled"), false);
    EXPECT_EQ(out.Probe(90, "Player", "GameObject", "active"), true);
    EXPECT_NEAR(out.Axis(90, "Player", "Transform", "position", 0), -3.0f, 0.5f); // the exit point
}

// With no pilot the rotor winds down by frame time / 10 each frame, and the sound, at full
// volume until then, fades by frame time / 3 once the rotor is below 0.03.
TEST(Helicopter, WithoutAPilotTheRotorSpinsDownAndItsSoundFadesBelow003) {
    json s = VehiclesScenario(200);
    Set(s, 5, kHeli, kHC, "rotor_Velocity", 0.035);
    ProbeEvery(s, 5, 200, 1,
               json::array({Probe(kHeli, kHC, "rotor_Velocity"), Probe(kHeli, "AudioSource", "volume"),
                            Probe(kHeli, "AudioSource", "pitch")}));
    ScenarioOutput out = RunVehicles(s, "heli_spin_down");
    int below = -1;
    for (int f = 6; f < 200; ++f) {
        const float prev = out.Number(f - 1, kHeli, kHC, "rotor_Velocity");
        const float v = out.Number(f, kHeli, kHC, "rotor_Velocity");
        EXPECT_NEAR(v, prev * (1.0f - kDt / 10.0f), 1e-6f) << "frame " << f;
        if (below < 0 && prev < 0.03f)
            below = f;
    }
    ASSERT_GT(below, 0);
    // (Before frame 5 the rotor stood still, so the volume had already started to fall.)
    const float held = out.Number(5, kHeli, "AudioSource", "volume");
    EXPECT_FLOAT_EQ(out.Number(below - 1, kHeli, "AudioSource", "volume"), held);
    EXPECT_NEAR(out.Number(below + 29, kHeli, "AudioSource", "volume"), held - 30 * kDt / 3.0f, 1e-4f);
    // The pitch is set from the rotor speed as the frame starts, before the frame winds it down.
    EXPECT_NEAR(out.Number(100, kHeli, "AudioSource", "pitch"),
                out.Number(99, kHeli, kHC, "rotor_Velocity") + 0.3f, 1e-6f);
}

// Pitch input builds up only above rotor speed 0.3: at 0.3 it is reset every physics step, at 0.5
// it grows by |Mouse Y| x step x sensitivity (0.6) per step.
TEST(Helicopter, InputsResetAtRotorSpeed03AndBuildUpAbove) {
    json s = VehiclesScenario(80);
    At(s, 0, "axis", {{"Mouse Y", 1.0}});
    Set(s, 10, kHeli, kHC, "rotor_Velocity", 0.3);
    Set(s, 10, kHeli, kHC, "forwardAccel", 0.5);
    At(s, 10, "probe", json::array({Probe(kHeli, kHC, "forwardAccel")}));
    Set(s, 40, kHeli, kHC, "rotor_Velocity", 0.5);
    Set(s, 40, kHeli, kHC, "forwardAccel", 0.0);
    At(s, 40, "probe", json::array({Probe(kHeli, kHC, "forwardAccel")}));
    At(s, 70, "probe", json::array({Probe(kHeli, kHC, "forwardAccel")}));
    ScenarioOutput out = RunVehicles(s, "heli_inputs");
    EXPECT_EQ(out.Number(10, kHeli, kHC, "forwardAccel"), 0.0f);
    const float perStep = 1.0f * 0.02f * 0.6f;
    const float f40 = out.Number(40, kHeli, kHC, "forwardAccel");
    EXPECT_GT(f40, 0.0f);
    EXPECT_NEAR(std::fmod(f40 + 1e-6f, perStep), 0.0f, 1e-4f);
    // 30 frames of 1/60 s hold 25 physics steps of 0.02 s.
    EXPECT_NEAR(out.Number(70, kHeli, kHC, "forwardAccel") - f40, 25 * perStep, 1e-4f);
}

// A crate dropped into the rotor: 100 damage while the helicopter has more than 100; a strike
// that leaves 200 or less starts the burning (controls gone, smoke, 20 per second); at 100 a
// strike costs nothing.
TEST(Helicopter, RotorStrikesCost100OnlyAbove100AndStartTheBurningAt200) {
    json s = VehiclesScenario(140);
    const json inRotor = json::array({0, 3.3, -91});
    const json away = json::array({30, 0.5, 40});
    Set(s, 5, kHeli, kHH, "hitPoints", 1000.0);
    Set(s, 10, "Obstacles/Crate0", "Transform", "position", inRotor);
    Set(s, 30, "Obstacles/Crate0", "Transform", "position", away);
    Set(s, 40, kHeli, kHH, "hitPoints", 250.0);
    Set(s, 45, "Obstacles/Crate0", "Transform", "position", inRotor);
    Set(s, 70, "Obstacles/Crate0", "Transform", "position", away);
    Set(s, 90, kHeli, kHH, "hitPoints", 100.0);
    Set(s, 95, "Obstacles/Crate0", "Transform", "position", inRotor);
    for (int f : {9, 20, 44, 50, 60, 94, 100})
        At(s, f, "probe",
           json::array({Probe(kHeli, kHH, "hitPoints"), Probe(kHeli, kHC, "damaged"),
                        Probe("Helicopter/HeliBody/Smoke", "ParticleSystem", "isPlaying")}));
    ScenarioOutput out = RunVehicles(s, "heli_rotor_strike");
    EXPECT_FLOAT_EQ(out.Number(20, kHeli, kHH, "hitPoints"), 900.0f);
    EXPECT_EQ(out.Probe(20, kHeli, kHC, "damaged"), false);
    // 250 - 100 = 150: burning at 20 per second from the strike on.
    const float at50 = out.Number(50, kHeli, kHH, "hitPoints");
    EXPECT_LT(at50, 150.0f);
    EXPECT_GT(at50, 150.0f - 6 * 20.0f * kDt);
    EXPECT_NEAR(out.Number(60, kHeli, kHH, "hitPoints"), at50 - 10 * 20.0f * kDt, 1e-3f);
    EXPECT_EQ(out.Probe(50, kHeli, kHC, "damaged"), true);
    EXPECT_EQ(out.Probe(50, "Helicopter/HeliBody/Smoke", "ParticleSystem", "isPlaying"), true);
    // At 100 the strike takes nothing; only the burning goes on.
    const float at94 = out.Number(94, kHeli, kHH, "hitPoints");
    EXPECT_NEAR(out.Number(100, kHeli, kHH, "hitPoints"), at94 - 6 * 20.0f * kDt, 1e-3f);
}

// Dust shows above rotor speed 0.2 with ground within 15 units below; the discs from 0.2 on.
TEST(Helicopter, DustAbove02Within15UnitsAndDiscsFrom02) {
    json s = VehiclesScenario(100);
    const std::string dust = "Helicopter/HeliBody/Dust";
    json probes = json::array({Probe(dust, "ParticleSystem", "isPlaying"), Probe(kHeli, kHC, "discsShown"),
                               Probe(kHeli, kHC, "rotor_Velocity")});
    Set(s, 10, kHeli, kHC, "rotor_Velocity", 0.19);
    At(s, 11, "probe", probes);
    Set(s, 20, kHeli, kHC, "rotor_Velocity", 0.26);
    At(s, 21, "probe", probes);
    // Lifted 20 units above the pad and held there: no ground within 15 units.
    Set(s, 40, kHeli, "Rigidbody", "isKinematic", true);
    Set(s, 40, kHeli, "Transform", "position", json::array({0, 20, -95}));
    Set(s, 41, kHeli, kHC, "rotor_Velocity", 0.26);
    At(s, 45, "probe", probes);
    ScenarioOutput out = RunVehicles(s, "heli_dust_discs");
    EXPECT_EQ(out.Probe(11, dust, "ParticleSystem", "isPlaying"), false);
    EXPECT_EQ(out.Probe(11, kHeli, kHC, "discsShown"), false);
    EXPECT_EQ(out.Probe(21, dust, "ParticleSystem", "isPlaying"), true);
    EXPECT_EQ(out.Probe(21, kHeli, kHC, "discsShown"), true);
    EXPECT_EQ(out.Probe(45, dust, "ParticleSystem", "isPlaying"), false);
    EXPECT_EQ(out.Probe(45, kHeli, kHC, "discsShown"), true);
}

// The hover rotor speed is mass x gravity / max_Rotor_Force (2500 x 9.81 / 85000), and holding
// the descend axis moves the flown rotor toward it by frame time / 3 after the frame's spin-up.
TEST(Helicopter, HoverRotorSpeedIsWeightOverMaxRotorForce) {
    json s = VehiclesScenario(30);
    Set(s, 10, kHeli, kHC, "controlsEnabled", true);
    Set(s, 10, kHeli, kHC, "rotor_Velocity", 0.5);
    At(s, 10, "axis", {{"Vertical", -1.0}});
    At(s, 10, "probe",
       json::array({Probe(kHeli, kHC, "rotor_Velocity"), Probe(kHeli, kHC, "hoverRotorSpeed")}));
    ScenarioOutput out = RunVehicles(s, "heli_hover");
    const float hover = 2500.0f * 9.81f / 85000.0f;
    EXPECT_NEAR(out.Number(10, kHeli, kHC, "hoverRotorSpeed"), hover, 1e-5f);
    const float spun = 0.5f + 0.01f; // forwardAccel is 0 at first
    EXPECT_NEAR(out.Number(10, kHeli, kHC, "rotor_Velocity"), spun + (hover - spun) * (kDt / 3.0f), 1e-5f);
}

// At full rotor the helicopter lifts off its pad; pushing down keeps it there, whether with S
// (keys, the touch panel's descend button) or the stick pulled back alone (a pad, which has no S).
TEST(Helicopter, PushingDownWithSOrThePulledBackStickHoldsItDown) {
    struct Case {
        const char* name;
        bool holdS;
        float vertical;
        bool lifts;
    };
    const Case cases[] = {
        {"nothing", false, 0.0f, true},
        {"S", true, 0.0f, false},
        {"the stick pulled back", false, -1.0f, false},
        {"the stick barely back", false, -0.1f, true},
    };
    for (const Case& c : cases) {
        json s = VehiclesScenario(130);
        Set(s, 10, kHeli, "Rigidbody", "isKinematic", false);
        Set(s, 10, kHeli, kHC, "controlsEnabled", true);
        Set(s, 10, kHeli, kHC, "rotor_Velocity", 1.0);
        if (c.holdS)
            At(s, 10, "hold", json::array({"S"}));
        if (c.vertical != 0.0f)
            At(s, 10, "axis", {{"Vertical", c.vertical}});
        At(s, 10, "probe", json::array({Probe(kHeli, "Transform", "position")}));
        At(s, 129, "probe", json::array({Probe(kHeli, "Transform", "position")}));
        ScenarioOutput out = RunVehicles(s, "heli_push_down");
        ASSERT_TRUE(out.error.empty()) << c.name << ": " << out.error;
        const float rise = out.Axis(129, kHeli, "Transform", "position", 1) -
                           out.Axis(10, kHeli, "Transform", "position", 1);
        if (c.lifts)
            EXPECT_GT(rise, 0.5f) << c.name;
        else
            EXPECT_LT(rise, 0.05f) << c.name;
    }
}

} // namespace
} // namespace dz::test
