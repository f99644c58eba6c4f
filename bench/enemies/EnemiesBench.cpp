// Timings of the damage path:
//
//   build/bin/bench_enemies [--benchmark_filter=Upward]
//
// - ApplyDamageUpward: 1,000 sends of "ApplyDamage" upward from the leaf of a 6-level hierarchy
//   with 4 receivers on it (two head marks, a zombie's health and a prop's health on the root,
//   with a score object taking the hit feedback), as one frame's worth. Target: under 0.3 ms on
//   one core.
// - RagdollDeaths: 200 zombies of the game's template standing on the ground, all killed in one
//   frame; the times are the frame before (200 living zombies), that frame (200 deaths, within the
//   ragdoll budget into jointed ragdolls of 11 bodies, past it into rigid corpses, then the frame
//   with its physics step) and the frame after it. Target: under 8 ms on 2 cores.
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "game/enemies/Damage.h"
#include "game/enemies/EnemyDamageNew.h"
#include "game/enemies/ManagerScore.h"
#include "game/enemies/ObjectDamageNew.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr int kSends = 1000;
constexpr double kDt = 1.0 / 60.0;

void ApplyDamageUpward(benchmark::State& state) {
    World world;
    GameObject& scoreObject = world.CreateObject("ScoreManager");
    scoreObject.tag = "ScoreManager";
    scoreObject.AddComponent<ManagerScore>();
    // Root, then five levels down to the struck collider's object.
    GameObject* level[6];
    level[0] = &world.CreateObject("Zombie");
    for (int i = 1; i < 6; ++i)
        level[i] = &world.CreateObject("Bone" + std::to_string(i), level[i - 1]);
    auto* body = level[0]->AddComponent<EnemyDamageNew>();
    auto* prop = level[0]->AddComponent<ObjectDamageNew>();
    auto* headA = level[5]->AddComponent<EnemyDamageHeadNew>();
    auto* headB = level[3]->AddComponent<EnemyDamageHeadNew>();
    headA->enemyDamage = Ref<EnemyDamageNew>(body);
    headB->enemyDamage = Ref<EnemyDamageNew>(body);
    body->headDamageMultiplier = 1;
    world.RunFrame(kDt); // first activation: the receivers find the score object
    GameObject& struck = *level[5];
    for (auto _ : state) {
        body->hitPoints = 1e30f; // never dies, so every send takes the whole path
        prop->hitPoints = 1e30f;
        for (int i = 0; i < kSends; ++i)
            benchmark::DoNotOptimize(SendDamage(struck, MessageArg(30.0f)));
    }
    state.counters["sends_per_iteration"] = kSends;
    state.counters["ns_per_send"] =
        benchmark::Counter(static_cast<double>(kSends),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ApplyDamageUpward)->Unit(benchmark::kMillisecond);

// Zombies on a grid 14 wide, 2 m apart, on one ground box.
std::unique_ptr<World> ZombieField(int count) {
    auto world = std::make_unique<World>();
    SceneLoader::Install(*world);
    nlohmann::json objects = nlohmann::json::array();
    objects.push_back(nlohmann::json::parse(R"({"name": "Ground", "transform": {"position": [0, -0.5, 0],
        "scale": [200, 1, 200]}, "components": [{"type": "BoxCollider"}]})"));
    objects.push_back({{"template", "ScoreManager"}, {"name", "ScoreManager"}});
    for (int i = 0; i < count; ++i)
        objects.push_back(
            {{"template", "Zombie"},
             {"name", "Zombie" + std::to_string(i)},
             {"transform", {{"position", {(i % 14) * 2.0 - 14.0, 0.0, (i / 14) * 2.0 + 4.0}}}}});
    std::string error;
    if (!SceneLoader::LoadSceneJson(*world, {{"name", "bench"}, {"objects", objects}}, "ragdoll bench",
                                    error))
        return nullptr;
    return world;
}

void RagdollDeaths(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double aliveFrame = 0, deathFrame = 0, deaths = 0, nextFrame = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<World> world = ZombieField(count);
        if (!world) {
            state.SkipWithError("the zombie template did not load (run from the repository)");
            return;
        }
        for (int f = 0; f < 9; ++f)
            world->RunFrame(kDt);
        std::vector<GameObject*> spines;
        for (int i = 0; i < count; ++i)
            spines.push_back(world->FindByPath("Zombie" + std::to_string(i) + "/Hips/Spine"));
        state.ResumeTiming();
        const auto tAlive = std::chrono::steady_clock::now();
        world->RunFrame(kDt);
        const auto t0 = std::chrono::steady_clock::now();
        for (GameObject* s : spines)
            SendDamage(*s, MessageArg(1000.0f));
        const auto tKilled = std::chrono::steady_clock::now();
        world->RunFrame(kDt);
        const auto t1 = std::chrono::steady_clock::now();
        world->RunFrame(kDt);
        const auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        aliveFrame += std::chrono::duration<double, std::milli>(t0 - tAlive).count();
        deathFrame += std::chrono::duration<double, std::milli>(t1 - t0).count();
        deaths += std::chrono::duration<double, std::milli>(tKilled - t0).count();
        nextFrame += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++runs;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["alive_frame_ms"] = aliveFrame / static_cast<double>(runs);
    state.counters["death_frame_ms"] = deathFrame / static_cast<double>(runs);
    state.counters["deaths_ms"] = deaths / static_cast<double>(runs);
    state.counters["next_frame_ms"] = nextFrame / static_cast<double>(runs);
}
BENCHMARK(RagdollDeaths)->Arg(50)->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dz

BENCHMARK_MAIN();
