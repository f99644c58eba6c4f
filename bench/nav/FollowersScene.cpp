#include "bench/nav/BenchMovers.h"
#include "bench/nav/BenchTiming.h"
#include "bench/nav/NavBenchLevel.h"
#include "bench/nav/NavScenes.h"

#include "engine/core/World.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"

#include <cmath>
#include <unordered_map>

namespace dz::bench {
namespace {

// Each follower's simple move becomes a capsule move with gravity on the physics backend, and
// the object follows its capsule.
struct MoverTable {
    BenchMovers* movers = nullptr;
    std::unordered_map<uint32_t, int> byObject;
};
MoverTable gMovers;

bool BenchSimpleMove(GameObject& o, const glm::vec3& v) {
    const auto it = gMovers.byObject.find(o.InstanceId());
    if (it == gMovers.byObject.end()) {
        return false;
    }
    o.transform.SetPosition(gMovers.movers->SimpleMove(it->second, v, 1.0f / 60.0f));
    return true;
}

} // namespace

int RunFollowersScene(int argc, char** argv) {
    const int n = std::max(1, IntArg(argc, argv, "--n", 200));
    const int frames = std::max(1, IntArg(argc, argv, "--frames", 600));
    // --movers 0 moves the transforms instead, to tell the path work from the capsule moves.
    const bool useMovers = IntArg(argc, argv, "--movers", 1) != 0;
    const auto boxes = BenchObstacles(200, 60.0f, 11);
    const NavBuildInput level = BenchLevel(boxes);
    const int source = NavigationSystem::AddGeometrySource(
        [&level](World&, NavBuildInput& in) { in.AddTriangles(level.vertices, level.indices); });

    BenchMovers movers(boxes);
    gMovers.movers = &movers;
    PathFollower::SetMoverDriver(&BenchSimpleMove);

    Timings t;
    double wall = 0;
    {
        World w;
        w.CreateObject("navigation").AddComponent<NavMeshSettings>();
        const double bakeStart = NowMs();
        w.GetSystem<NavigationSystem>()->Mesh();
        const double bakeMs = NowMs() - bakeStart;
        GameObject& target = w.CreateObject("player");
        Random rng(3);
        for (int i = 0; i < n; ++i) {
            glm::vec3 p;
            for (;;) {
                const float r = rng.Range(10.0f, 60.0f), a = rng.Range(0.0f, 6.2831853f);
                p = glm::vec3(r * std::cos(a), 0.9f, r * std::sin(a));
                bool clear = true;
                for (const auto& b : boxes) {
                    clear &= glm::length(glm::vec2(b.centre.x - p.x, b.centre.z - p.z)) > 2.5f;
                }
                if (clear) {
                    break;
                }
            }
            GameObject& z = w.CreateObject("zombie");
            z.transform.SetPosition(p);
            if (useMovers) {
                gMovers.byObject[z.InstanceId()] = movers.Add(p, 0.4f, 1.8f);
            }
            auto* f = z.AddComponent<PathFollower>();
            f->target = Ref<GameObject>(&target);
            f->speed = 4;
        }
        const double wallStart = NowMs();
        for (int frame = -30; frame < frames; ++frame) {
            const float time = static_cast<float>(frame + 30) / 60.0f;
            target.transform.SetPosition({5 * std::cos(time * 0.5f), 0, 5 * std::sin(time * 0.5f)});
            const double start = NowMs();
            w.RunFrame(1.0 / 60.0);
            if (frame >= 0) {
                t.ms.push_back(NowMs() - start);
            }
        }
        wall = (NowMs() - wallStart) / 1000.0;
        // How many reached the crowd around the target.
        int near = 0;
        std::vector<PathFollower*> followers;
        w.FindComponents(followers);
        for (PathFollower* f : followers) {
            near +=
                glm::length(glm::vec2(f->transform().position().x - target.transform.position().x,
                                      f->transform().position().z - target.transform.position().z)) < 15.0f;
        }
        std::printf("{\"scene\":\"followers\",\"n\":%d,\"movers\":%s,\"frames\":%d,\"mean_ms\":%.3f,\"p99_"
                    "ms\":%.3f,\"wall_s\":%.2f,"
                    "\"bake_ms\":%.1f,\"within_15m\":%d,\"target_ms\":1.0}\n",
                    n, useMovers ? "true" : "false", frames, t.Mean(), t.Percentile(0.99), wall, bakeMs,
                    near);
    }
    PathFollower::SetMoverDriver(nullptr);
    gMovers = MoverTable{};
    NavigationSystem::RemoveGeometrySource(source);
    return 0;
}

} // namespace dz::bench
