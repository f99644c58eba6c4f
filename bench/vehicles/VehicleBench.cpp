// One frame of the vehicles scene with the car driven (its orbit camera following) and with the
// helicopter flown (its camera following), headless: the game's, the car package's and the
// physics' cost per frame. "NoHud" leaves the interface out, so the vehicles' own share shows.
// Not part of the test suite: run build/bin/bench_vehicles.

#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/Messages.h"
#include "game/vehicles/HelicopterControllerNew.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

using namespace dz;

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Scene {
    EngineRuntime runtime{[] {
        EngineOptions o;
        o.scriptedInput = true;
        return o;
    }()};
    World& world = runtime.GetWorld();
    ScriptedInput& in = runtime.Input().Script();

    explicit Scene(bool hud) {
        EngineRandom().Seed(1);
        std::string error;
        if (!SceneLoader::LoadSceneFile(world, "data/scenes/vehicles.json", error)) {
            Log::Error("vehicles bench: " + error);
            std::exit(1);
        }
        if (!hud)
            if (GameObject* canvas = world.FindByName("Canvas"))
                canvas->SetActive(false);
        for (int i = 0; i < 130; ++i) // past the car's start-up
            world.RunFrame(kDt);
    }
};

// Puts a body back at a pose at rest (outside the timing), so a long run stays in the level.
void Reset(GameObject& o, const glm::vec3& p, const glm::quat& q) {
    o.transform.SetPositionAndRotation(p, q);
    if (Rigidbody* rb = o.GetComponent<Rigidbody>().Get()) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
}

constexpr int kLap = 900; // frames between resets: 15 s of play

// Round and round on the open ground: full throttle with the wheel turned half way, back at the
// start every 15 s.
void BM_DrivenCarFrame(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    GameObject* car = s.world.FindByName("Car");
    const glm::vec3 start = car->transform.position();
    const glm::quat facing = car->transform.rotation();
    Send(msg::Action, *car, MessageArg(1));
    s.in.SetAxis("Vertical", 1.0f);
    s.in.SetAxis("Horizontal", 0.5f);
    RaycastCar* rc = car->GetComponent<RaycastCar>().Get();
    float fastest = 0.0f;
    int frame = 0;
    for (auto _ : state) {
        s.world.RunFrame(kDt);
        if (++frame % kLap == 0) {
            state.PauseTiming();
            fastest = std::max(fastest, rc ? rc->kmh : -1.0f);
            Reset(*car, start, facing);
            state.ResumeTiming();
        }
    }
    state.counters["kmh"] = std::max(fastest, rc ? rc->kmh : -1.0f);
    state.counters["height"] = car->transform.position().y;
}
BENCHMARK(BM_DrivenCarFrame)->Arg(1)->Arg(0)->ArgName("hud")->Unit(benchmark::kMicrosecond);

// Lifting off from the pad and flying a turn, nose a little down, back on the pad every 15 s with
// a full tank.
void BM_FlownHelicopterFrame(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    GameObject* body = s.world.FindByPath("Helicopter/HeliBody");
    const glm::vec3 pad = body->transform.position();
    const glm::quat facing = body->transform.rotation();
    Send(msg::Action, *body, MessageArg(1));
    s.in.SetAxis("Mouse Y", 0.05f);
    s.in.SetAxis("Horizontal", 0.3f);
    HelicopterControllerNew* heli = body->GetComponent<HelicopterControllerNew>().Get();
    float highest = 0.0f;
    int frame = 0;
    for (auto _ : state) {
        s.world.RunFrame(kDt);
        highest = std::max(highest, body->transform.position().y);
        if (++frame % kLap == 0) {
            state.PauseTiming();
            Reset(*body, pad, facing);
            heli->fuel = 100.0f;
            state.ResumeTiming();
        }
    }
    state.counters["highest"] = highest;
    state.counters["rotor"] = heli ? heli->rotor_Velocity : -1.0f;
}
BENCHMARK(BM_FlownHelicopterFrame)->Arg(1)->Arg(0)->ArgName("hud")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
