// The vehicles scene played through the player's input alone: a driver looks down at the car
// until the use prompt shows, gets in with E and drives the road loop; a pilot gets into the
// helicopter, flies a circuit and lands it back on the helipad. Like a player, they look at where
// the vehicle is and set the axes and keys from that (steering toward a point ahead on the road,
// easing off before a corner, pulling up or pushing down toward a height); nothing but input
// moves anything. The frame time and seed are fixed, so a run is the same every time.

#include "app/EngineSetup.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/flow/HUDManager.h"
#include "game/vehicles/HelicopterControllerNew.h"
#include "game/vehicles/HelicopterHealthNew.h"
#include "game/vehicles/UseHelicopterScript.h"
#include "game/vehicles/UseVehicleNew2.h"
#include "tests/game/vehicles/HelicopterPilot.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dz {
namespace {

constexpr double kDt = 1.0 / 60.0;

struct VehiclesScene : ::testing::Test {
    EngineRuntime runtime{EngineOptions{true, nullptr}};
    World& world = runtime.GetWorld();
    ScriptedInput& input = runtime.Input().Script();
    int frame = 0;

    void SetUp() override {
        ASSERT_TRUE(runtime.Ready());
        ASSERT_TRUE(world.LoadSceneNow("data/scenes/vehicles.json"));
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i, ++frame)
            world.RunFrame(kDt);
    }
    GameObject& Object(const char* path) {
        GameObject* o = world.FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Looks down (the mouse's Y axis) until the HUD offers the use prompt, then presses E.
    bool LookDownAndUse(int maxFrames) {
        HUDManager* hud = Object("HUD").GetComponent<HUDManager>().Get();
        for (int i = 0; i < maxFrames && !hud->ShowInfo; ++i) {
            input.SetAxis("Mouse Y", -0.5f);
            Step();
        }
        input.SetAxis("Mouse Y", 0.0f);
        if (!hud->ShowInfo)
            return false;
        input.Press("E");
        Step(2);
        return true;
    }
};

// Heading of a flat direction in degrees, 0 along +z, 90 along +x.
float Heading(const glm::vec3& v) {
    return glm::degrees(std::atan2(v.x, v.z));
}
float Wrap(float degrees) {
    return std::remainder(degrees, 360.0f);
}
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The road loop: four straights 8 wide (x = ±40, z = ±60), the corners' squares shared.
bool OnTheRoad(const glm::vec3& p, float margin) {
    const float half = 4.0f + margin;
    const bool westEast =
        (std::fabs(p.x + 40.0f) < half || std::fabs(p.x - 40.0f) < half) && std::fabs(p.z) < 64.0f + margin;
    const bool northSouth =
        (std::fabs(p.z - 60.0f) < half || std::fabs(p.z + 60.0f) < half) && std::fabs(p.x) < 44.0f + margin;
    return westEast || northSouth;
}

// One lap clockwise from the car's parking place on the west straight: north, east along the
// north road on its far lane (the crates and barrels stand on the near one), south, west, and
// north again to where it started. Corners are cut on the road's own squares.
const std::vector<glm::vec2> kLap = {{-40, -30}, {-40, 48},  {-37, 57},  {-28, 62.5}, {38, 62.5},
                                     {41, 57},   {40, 48},   {40, -48},  {37, -57},   {28, -60},
                                     {-28, -60}, {-37, -57}, {-40, -48}, {-40, -44}};

TEST_F(VehiclesScene, TheDriverGetsInAndDrivesTheRoadLoopOnTheRoad) {
    GameObject& car = Object("Car");
    UseVehicleNew2* use = car.GetComponent<UseVehicleNew2>().Get();
    RaycastCar* drive = car.GetComponent<RaycastCar>().Get();
    Step(60); // the car settles on its springs
    const glm::vec3 start = car.transform.position();
    ASSERT_TRUE(LookDownAndUse(120)) << "looking down at the car never showed the use prompt";
    ASSERT_TRUE(use->inCar);
    const char* obstacles[] = {"Obstacles/Crate0", "Obstacles/Crate3", "Obstacles/Barrel0",
                               "Obstacles/Barrel2"};
    std::vector<glm::vec3> placed;
    for (const char* o : obstacles)
        placed.push_back(Object(o).transform.position());

    size_t next = 0;
    int offRoad = 0;
    float topKmh = 0.0f, worstLean = 0.0f;
    std::vector<int> checkpoint(4, -1); // the frames the car passed each straight's middle
    const glm::vec2 middles[4] = {{-40, 0}, {0, 62}, {40, 0}, {0, -60}};
    int lapFrames = 0;
    for (; lapFrames < 60 * 90 && next < kLap.size(); ++lapFrames) {
        const glm::vec3 p = car.transform.position();
        const glm::vec3 fwd = car.transform.forward();
        while (next < kLap.size() && glm::distance(glm::vec2(p.x, p.z), kLap[next]) < 4.0f)
            ++next;
        if (next == kLap.size())
            break;
        const glm::vec2 aim = kLap[next];
        const float error = Wrap(Heading({aim.x - p.x, 0, aim.y - p.z}) - Heading(fwd));
        // Slow for a corner ahead: the turn between this leg and the next.
        float corner = 0.0f;
        if (next + 1 < kLap.size()) {
            const glm::vec2 a = kLap[next + 1] - kLap[next];
            const glm::vec2 b = kLap[next] - glm::vec2(p.x, p.z);
            corner = std::fabs(Wrap(Heading({a.x, 0, a.y}) - Heading({b.x, 0, b.y})));
        }
        const float nearCorner = glm::distance(glm::vec2(p.x, p.z), aim) < 25.0f ? corner : 0.0f;
        const float wanted = nearCorner > 20.0f ? 28.0f : 55.0f;
        const float gas = std::clamp((wanted - drive->kmh) / 10.0f, -1.0f, 1.0f);
        input.SetAxis("Horizontal", std::clamp(error / 20.0f, -1.0f, 1.0f));
        input.SetAxis("Vertical", gas);
        Step();
        topKmh = std::max(topKmh, drive->kmh);
        const glm::vec3 up = car.transform.rotation() * glm::vec3(0, 1, 0);
        worstLean = std::max(worstLean, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
        if (!OnTheRoad(car.transform.position(), 1.0f))
            ++offRoad;
        for (int m = 0; m < 4; ++m)
            if (checkpoint[static_cast<size_t>(m)] < 0 &&
                glm::distance(glm::vec2(p.x, p.z), middles[m]) < 6.0f)
                checkpoint[static_cast<size_t>(m)] = lapFrames;
    }
    // Brake to a stop (held further, the pedal would back the car up), then the handbrake.
    input.SetAxis("Horizontal", 0.0f);
    for (int i = 0; i < 600 && drive->kmh > 1.0f; ++i) {
        input.SetAxis("Vertical", -1.0f);
        Step();
    }
    input.SetAxis("Vertical", 0.0f);
    input.Hold("Space");
    Step(60);
    const glm::vec3 end = car.transform.position();
    std::printf("lap: %d frames (%.1f s), top %.0f km/h, lean at most %.1f degrees, %d frames off the road, "
                "stopped %.1f from the start\n",
                lapFrames, lapFrames * kDt, topKmh, worstLean, offRoad, Flat(end, start));
    EXPECT_EQ(next, kLap.size()) << "the lap was not finished in 90 s";
    for (int m = 0; m < 4; ++m)
        EXPECT_GE(checkpoint[static_cast<size_t>(m)], 0) << "straight " << m << " was never driven";
    EXPECT_TRUE(std::is_sorted(checkpoint.begin(), checkpoint.end())) << "the straights out of order";
    EXPECT_EQ(offRoad, 0) << "frames with the car off the road";
    EXPECT_GT(topKmh, 45.0f);
    EXPECT_LT(worstLean, 20.0f);
    EXPECT_LT(Flat(end, start), 12.0f) << "the lap ends where it began";
    EXPECT_LT(drive->kmh, 1.0f);
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_LT(glm::distance(placed[i], Object(obstacles[i]).transform.position()), 0.05f)
            << obstacles[i] << ": the far lane passes the obstacles without touching them";
    EXPECT_TRUE(use->inCar);
}

// The pilot's circuit: up from the pad to 14 units, round a 60 by 40 rectangle south of the
// pad, back over it, down and onto it.
const std::vector<glm::vec3> kCircuit = {{0, 14, -95},    {30, 14, -100},  {30, 14, -135},
                                         {-30, 14, -135}, {-30, 14, -100}, {0, 14, -95}};

struct Flight {
    int frames = 0;
    size_t reached = 0;
    float topKmh = 0.0f, topHeight = 0.0f, worstTilt = 0.0f;
};

TEST_F(VehiclesScene, ThePilotFliesACircuitAndLandsOnTheHelipad) {
    GameObject& heli = Object("Helicopter/HeliBody");
    HelicopterControllerNew* rotor = heli.GetComponent<HelicopterControllerNew>().Get();
    UseHelicopterScript* use = heli.GetComponent<UseHelicopterScript>().Get();
    Rigidbody* body = heli.GetComponent<Rigidbody>().Get();
    const float health = heli.GetComponent<HelicopterHealthNew>()->hitPoints;
    // The player beside the cabin, facing it.
    GameObject& player = Object("Player");
    player.transform.SetPosition({-3.0f, 1.5f, -94.3f});
    Step(10);
    for (int i = 0; i < 240 && std::fabs(Wrap(Heading(player.transform.forward()) - 90.0f)) > 1.0f; ++i) {
        input.SetAxis("Mouse X",
                      std::clamp(Wrap(90.0f - Heading(player.transform.forward())) / 8.0f, -1.0f, 1.0f));
        Step();
    }
    input.SetAxis("Mouse X", 0.0f);
    ASSERT_TRUE(LookDownAndUse(120)) << "looking at the helicopter never showed the use prompt";
    ASSERT_TRUE(use->inCar);
    const glm::vec3 pad = Object("Helipad").transform.position();

    Flight f;
    glm::vec3 target = kCircuit[0];
    bool landing = false;
    int settled = 0;
    for (; f.frames < 60 * 150 && settled < 60; ++f.frames) {
        const glm::vec3 p = heli.transform.position();
        const glm::vec3 v = body->velocity();
        test::FollowCircuit(p, v, kCircuit, pad, f.reached, target, landing);
        const test::PilotWish wish = test::WishToward(heli, *body, target, landing, 12.0f);
        input.SetAxis("Mouse Y", std::clamp((wish.forward - rotor->forwardAccel) * 30.0f, -1.0f, 1.0f));
        input.SetAxis("Mouse X", std::clamp((wish.side - rotor->sidewaysAccel) * 30.0f, -1.0f, 1.0f));
        input.SetAxis("Horizontal", std::clamp(wish.yaw, -1.0f, 1.0f));
        // Height: climb on the rotor, push down with S.
        if (v.y > wish.climb)
            input.Hold("S");
        else
            input.Release("S");
        Step();
        f.topKmh = std::max(f.topKmh, glm::length(body->velocity()) * 3.6f);
        f.topHeight = std::max(f.topHeight, heli.transform.position().y);
        const glm::vec3 up = heli.transform.rotation() * glm::vec3(0, 1, 0);
        f.worstTilt = std::max(f.worstTilt, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
        settled = landing && rotor->grounded && glm::length(body->velocity()) < 0.3f ? settled + 1 : 0;
    }
    input.Release("S");
    input.SetAxis("Mouse X", 0.0f);
    input.SetAxis("Mouse Y", 0.0f);
    input.SetAxis("Horizontal", 0.0f);
    const glm::vec3 down = heli.transform.position();
    const glm::vec3 up = heli.transform.rotation() * glm::vec3(0, 1, 0);
    std::printf("circuit: %d frames (%.1f s), top %.0f km/h at up to %.1f units, tilt at most %.1f degrees; "
                "landed %.2f from the pad's centre\n",
                f.frames, f.frames * kDt, f.topKmh, f.topHeight, f.worstTilt, Flat(down, pad));
    EXPECT_EQ(f.reached, kCircuit.size()) << "the circuit was not flown";
    EXPECT_TRUE(landing);
    EXPECT_EQ(settled, 60) << "the helicopter never came to rest on the ground";
    EXPECT_GT(f.topHeight, 12.0f);
    EXPECT_GT(f.topKmh, 25.0f);
    EXPECT_LT(f.worstTilt, 35.0f);
    EXPECT_LT(Flat(down, pad), 3.0f) << "landed off the helipad";
    EXPECT_NEAR(down.y, pad.y + 0.31f, 0.15f) << "resting on the pad's top";
    EXPECT_GT(up.y, std::cos(glm::radians(5.0f))) << "standing level on its skids";
    EXPECT_EQ(heli.GetComponent<HelicopterHealthNew>()->hitPoints, health) << "a landing without a scratch";
    EXPECT_FALSE(rotor->damaged);
    // Out again: holding E leaves the helicopter beside the cabin.
    input.Hold("E");
    Step(10);
    input.Release("E");
    Step(5);
    EXPECT_FALSE(use->inCar);
    EXPECT_TRUE(player.activeSelf());
}

} // namespace
} // namespace dz
