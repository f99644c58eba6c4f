// Soldiers in a fight: N soldiers in squads of four, all engaged with a target that circles in
// the middle of a yard of crates, measured per frame of 1/60 s with everything a frame does
// (staggered perception, cover searches on the navigation mesh, paths, the movers, shooting,
// the physics step).
//
//   build/bin/bench_agents                      # 10, 40 and 160 soldiers, figures and bare
//   taskset -c 0,1 build/bin/bench_agents --benchmark_repetitions=5
//
// Target: 40 engaged soldiers under 2 ms a frame on 2 cores, the cost linear in N.
#include "tests/engine/agents/AgentArena.h"

#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace dz {
namespace {

using namespace agenttest;

struct Fight {
    Arena arena{90.0f, true};
    Ref<CharacterMover> targetMover;
    float angle = 0;

    // figures: the game's rifleman template (animated figure, 15 hit boxes, ragdoll, rifle);
    // else the arena's bare soldier (six boxes, no clips).
    Fight(int n, bool figures) {
        EngineRandom().Seed(1234);
        Template* rifleman = nullptr;
        if (figures) {
            SceneLoader::Install(arena.world);
            std::string error;
            rifleman = SceneLoader::LoadTemplate("SoldierRifleman", error);
            if (!rifleman)
                std::fprintf(stderr, "bench_agents: %s\n", error.c_str());
        }
        Random layout(99);
        // The soldiers' ring grows with their number so that the density stays that of 40
        // soldiers in 18..38 m: the cost per soldier then shows, not crowding.
        const float outer = 18.0f + 20.0f * std::sqrt(std::max(n, 40) / 40.0f);
        // Crates in a ring around the yard's middle: cover for the soldiers.
        for (int i = 0, crates = 36 * std::max(n, 40) / 40; i < crates; ++i) {
            const float a = layout.Range(0.0f, 6.2832f), r = layout.Range(12.0f, outer + 2.0f);
            arena.Box("Crate", {r * std::sin(a), 0.6f, r * std::cos(a)}, {1.0f, 0.6f, 0.5f},
                      layout.Range(0.0f, 180.0f));
        }
        GameObject& target = arena.Target({0, 0, 0});
        targetMover = target.GetComponent<CharacterMover>();
        GameObject* squad = nullptr;
        for (int i = 0; i < n; ++i) {
            if (i % 4 == 0)
                squad = &arena.Squad("Squad", 2);
            const float a = 6.2832f * i / n + layout.Range(-0.05f, 0.05f);
            const float r = layout.Range(18.0f, outer);
            const glm::vec3 at{r * std::sin(a), 0, r * std::cos(a)};
            const float yaw = glm::degrees(a) + 180.0f;
            SoldierAgent* s = nullptr;
            if (rifleman) {
                GameObject* o = arena.world.Instantiate(rifleman, at, AngleAxis(yaw, {0, 1, 0}), squad);
                s = o->GetComponent<SoldierAgent>().Get();
                arena.soldiers.push_back(s);
            } else {
                s = &arena.Soldier(at, yaw, squad);
            }
            s->magazine = 1000000; // keep them shooting, not reloading, the whole run
        }
        for (int f = 0; f < 180; ++f) // warm up: notice, find cover, start firing
            Step();
    }
    void Step() {
        // The target circles at 3 m/s, so the soldiers keep seeing, losing and finding it.
        angle += 3.0f / 6.0f / 60.0f;
        const glm::vec3 want{6.0f * std::sin(angle), targetMover->transform().position().y,
                             6.0f * std::cos(angle)};
        targetMover->Move(want - targetMover->transform().position());
        arena.world.RunFrame(1.0 / 60.0);
    }
};

void BM_EngagedSoldiers(benchmark::State& state) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("dz-agents-bench-" + std::to_string(::getpid()));
    ::setenv("DROPZONE_CACHE_DIR", cache.c_str(), 1);
    const int n = static_cast<int>(state.range(0));
    Fight fight(n, state.range(1) != 0);
    int engaged = 0;
    for (SoldierAgent* s : fight.arena.soldiers)
        engaged += s->state == SoldierState::Engage;
    int shotsBefore = 0;
    for (SoldierAgent* s : fight.arena.soldiers)
        shotsBefore += s->shotsFired;
    for (auto _ : state)
        fight.Step();
    int shots = 0, inCover = 0;
    for (SoldierAgent* s : fight.arena.soldiers)
        shots += s->shotsFired, inCover += s->coverSpot >= 0;
    state.counters["engaged"] = engaged;
    state.counters["inCover"] = inCover;
    state.counters["shotsPerFrame"] = static_cast<double>(shots - shotsBefore) / state.iterations();
    state.counters["usPerSoldier"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(cache);
}
// Args: soldiers, figures (1 = the game's template). 600 frames = 10 s of the fight each.
BENCHMARK(BM_EngagedSoldiers)
    ->ArgsProduct({{10, 40, 160}, {1, 0}})
    ->ArgNames({"n", "figures"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

} // namespace
} // namespace dz

BENCHMARK_MAIN();
