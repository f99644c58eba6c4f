/*
 * Bakes the same level repeatedly to time the mesh build alone, then runs one path query as a
 * check on the result. The level is made once, outside the clock, and a build error ends the scene
 * with an error line and exit code 1.
 */
#include "bench/nav/BenchTiming.h"
#include "bench/nav/NavBenchLevel.h"
#include "bench/nav/NavScenes.h"

#include "engine/nav/NavMesh.h"

namespace dz::bench {

int RunNavBakeScene(int argc, char** argv) {
    const int runs = std::max(1, IntArg(argc, argv, "--runs", 5));
    const NavBuildInput level = BenchLevel(BenchObstacles(300, 95.0f, 7));
    NavBuildSettings settings;
    settings.cellSize = 0.3f;
    // --monotone 1 bakes with the faster partition.
    settings.monotone = IntArg(argc, argv, "--monotone", 0) != 0;
    Timings t;
    int polys = 0;
    size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        const NavBuildResult r = BuildNavMeshData(level, settings);
        t.ms.push_back(NowMs() - start);
        if (!r.error.empty()) {
            std::printf("{\"scene\":\"navbake\",\"error\":\"%s\"}\n", r.error.c_str());
            return 1;
        }
        // Overwritten by every run, so the report shows the last one.
        polys = r.polygons;
        bytes = r.data.size();
    }
    // A path across the level, to show the mesh is whole.
    NavMesh mesh;
    std::vector<glm::vec3> path;
    // Bakes once more, untimed, because each result is gone when its loop pass ends.
    mesh.Load(BuildNavMeshData(level, settings).data);
    const NavPathStatus st = mesh.FindPath({-90, 0, -90}, {90, 0, 90}, path);
    // The size, obstacle count and cell size are literals in this text; change them together with
    // the values above. A failed path only prints false, and the exit code stays 0.
    std::printf("{\"scene\":\"navbake\",\"size_m\":200,\"obstacles\":300,\"cell\":0.3,\"partition\":\"%s\","
                "\"runs\":%d,\"mean_ms\":%.2f,"
                "\"min_ms\":%.2f,\"polygons\":%d,\"bytes\":%zu,\"cross_path_ok\":%s,\"target_ms\":300}\n",
                settings.monotone ? "monotone" : "watershed", runs, t.Mean(), t.Min(), polys, bytes,
                st == NavPathStatus::Ok ? "true" : "false");
    return 0;
}

} // namespace dz::bench
