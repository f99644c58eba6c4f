/*
 * Times whole world frames while many path followers chase one circling target among box
 * obstacles. The level and its navigation mesh are prepared first, then the followers are placed,
 * and after a short warm-up each frame adds one sample to the timings. The result is one JSON
 * line, which also counts the followers that ended near the target.
 */
#include "bench/nav/BenchTiming.h"
#include "bench/nav/NavBenchLevel.h"
#include "bench/nav/NavScenes.h"

#include "engine/core/World.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"

#include <cmath>

namespace dz::bench {

int RunFollowersScene(int argc, char** argv) {
    // The floor of 1 also catches text that atoi reads as 0, and for the frame count it guarantees
    // at least one sample.
    const int n = std::max(1, IntArg(argc, argv, "--n", 200));
    const int frames = std::max(1, IntArg(argc, argv, "--frames", 600));
    // --movers 0 moves the transforms instead, to tell the path work from the capsule moves.
    const bool useMovers = IntArg(argc, argv, "--movers", 1) != 0;
    const auto boxes = BenchObstacles(200, 60.0f, 11);

    World w;
    // The level is static box colliders; the mesh is baked from them (or read from the cache).
    auto addBox = [&w](const glm::vec3& pos, const glm::vec3& size, float yaw) {
        GameObject& o = w.CreateObject("box");
        o.transform.SetPosition(pos);
        o.transform.SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        o.AddComponent<BoxCollider>()->size = size;
    };
    addBox({0, -0.5f, 0}, {200, 1, 200}, 0);
    for (const auto& b : boxes) {
        addBox(b.centre, {2, 2, 2}, b.yaw);
    }
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    const double bakeStart = NowMs();
    // Asking for the mesh here puts the bake under its own clock, before any frame runs; the
    // colliders and settings must already exist.
    w.GetSystem<NavigationSystem>()->Mesh();
    const double bakeMs = NowMs() - bakeStart;
    const bool cached = w.GetSystem<NavigationSystem>()->LastBakeFromCache();

    GameObject& target = w.CreateObject("player");
    Random rng(3);
    for (int i = 0; i < n; ++i) {
        glm::vec3 p;
        // Draws positions until one is clear of every box. The radius is drawn evenly, so
        // followers stand denser towards the middle.
        for (;;) {
            const float r = rng.Range(10.0f, 60.0f), a = rng.Range(0.0f, 6.2831853f);
            p = glm::vec3(r * std::cos(a), 0.92f, r * std::sin(a));
            bool clear = true;
            for (const auto& b : boxes) {
                // Measured between centres on the ground plane. A 2 by 2 box reaches 1.41 at its
                // corners and a mover adds 0.4, so 2.5 leaves about 0.69 spare at any yaw.
                clear &= glm::length(glm::vec2(b.centre.x - p.x, b.centre.z - p.z)) > 2.5f;
            }
            if (clear) {
                break;
            }
        }
        GameObject& z = w.CreateObject("zombie");
        z.transform.SetPosition(p);
        if (useMovers) {
            auto* m = z.AddComponent<CharacterMover>();
            m->radius = 0.4f;
            m->height = 1.8f;
        }
        auto* f = z.AddComponent<PathFollower>();
        f->target = Ref<GameObject>(&target);
        f->speed = 4;
    }
    Timings t;
    const double wallStart = NowMs();
    // Frames -30 to -1 run untimed as a warm-up, while the target's clock still starts at 0.
    for (int frame = -30; frame < frames; ++frame) {
        const float time = static_cast<float>(frame + 30) / 60.0f;
        // Radius 5 at 0.5 radians per second is 2.5 units per second, below the followers' speed
        // of 4, so they can catch up.
        target.transform.SetPosition({5 * std::cos(time * 0.5f), 0, 5 * std::sin(time * 0.5f)});
        const double start = NowMs();
        w.RunFrame(1.0 / 60.0);
        if (frame >= 0) {
            t.ms.push_back(NowMs() - start);
        }
    }
    // Covers the 30 warm-up frames too, so it exceeds the sum of the samples.
    const double wall = (NowMs() - wallStart) / 1000.0;
    int near = 0;
    std::vector<PathFollower*> followers;
    w.FindComponents(followers);
    for (PathFollower* f : followers) {
        const glm::vec3 d = f->transform().position() - target.transform.position();
        near += glm::length(glm::vec2(d.x, d.z)) < 15.0f;
    }
    std::printf(
        "{\"scene\":\"followers\",\"n\":%d,\"movers\":%s,\"frames\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,"
        "\"wall_s\":%.2f,\"bake_ms\":%.1f,\"bake_cached\":%s,\"within_15m\":%d,\"target_ms\":1.0}\n",
        n, useMovers ? "true" : "false", frames, t.Mean(), t.Percentile(0.99), wall, bakeMs,
        cached ? "true" : "false", near);
    return 0;
}

} // namespace dz::bench
