// One frame of the player's rig, headless:
//
//   build/bin/bench_rig
//
// The Player template (mover, controller, look, health, the inventory with its gun drawn, the
// knife, the camera and weapon clips, the sway holders, the seen and the shadow body with their
// locomotion clips) on a floor, walking in wide circles and looking about. `knife` 1 keeps a stab
// window open nine frames in ten, its ray resting on an enemy-tagged trigger ahead of the camera
// (one stab's damage, slash and hit sound, then the ray alone each frame). The blood is left out:
// a headless world never advances particles, so each stab's clone would stay and pile up. `rig` 0 is the same
// world with the player switched off: the engine's own frame, which the rig's figure is read against. Target:
// the rig's frame under 40 us.
#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Message.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneLoader.h"
#include "game/weapons/MeleeKnifeNew.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using namespace dz;

const char* kScene = R"({"name": "rig", "objects": [
  {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]},
  {"template": "Player", "name": "Player", "transform": {"position": [0, 1.1, 0]}},
  {"name": "Sun", "transform": {"rotation": [50, 30, 0]}, "components": [{"type": "Light", "fields": {"type": "Directional"}}]}
]})";

void BM_RigFrame(benchmark::State& state) {
    const bool rig = state.range(0) != 0;
    const bool knife = state.range(1) != 0;
    EngineRandom().Seed(1);
    EngineOptions options;
    options.scriptedInput = true;
    EngineRuntime runtime(options);
    World& world = runtime.GetWorld();
    std::string error;
    if (!SceneLoader::LoadSceneText(world, kScene, "rig bench", error)) {
        Log::Error("rig bench: " + error);
        std::exit(1);
    }
    GameObject* player = world.FindByName("Player");
    GameObject* camera =
        player ? player->FindDescendant("MouseControl/kickGO/CameraHolder/MainCamera") : nullptr;
    if (!camera) {
        Log::Error("rig bench: the Player template has no main camera");
        std::exit(1);
    }
    // What the knife's ray meets: a trigger on the camera's line, tagged as an enemy.
    GameObject& target = world.CreateObject("Target", camera);
    target.tag = "Enemy";
    target.transform.SetLocalPosition({0, -0.2f, 1.6f});
    target.AddComponent<BoxCollider>()->isTrigger = true; // the mover walks through it
    camera->GetComponent<MeleeKnifeNew>()->bloodParticles = {};
    ScriptedInput& in = runtime.Input().Script();
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 120; ++i) // the gun is drawn and settled
        world.RunFrame(dt);
    if (!rig)
        player->SetActive(false);
    in.SetAxis("Mouse X", 0.35f);
    in.SetAxis("Vertical", 1.0f);
    in.SetAxis("Horizontal", -0.5f);
    int64_t frame = 0;
    for (auto _ : state) {
        if (knife && frame % 20 == 0)
            SendMessage(*camera, "KnifeAttack");
        in.SetAxis("Mouse Y", (frame / 90) % 2 ? 0.15f : -0.15f);
        world.RunFrame(dt);
        ++frame;
    }
}

} // namespace

BENCHMARK(BM_RigFrame)
    ->ArgNames({"rig", "knife"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
