/*
 * Times how long the world takes to load a generated level of many root boxes and to unload it
 * again, then prints one JSON line. The level and an empty scene are written to the temporary
 * directory before the engine starts, so producing them falls in no timed span. One world serves
 * all the runs: loading the empty scene is both the unload being timed and the reset before the
 * next run.
 */
#include "bench/player/LoadScene.h"

#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dz::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of four, v[2].
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A flat level: a grid of boxes, every one a root, as a big level made of placed props is.
std::string FlatLevel(int objects) {
    std::string s = "{\"name\": \"flat\", \"objects\": [\n";
    // The root is cut to a whole number: 20000 boxes give 141 columns and a last, partly filled
    // row. The floor of 1 keeps the divisions below from dividing by zero.
    const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(objects))));
    for (int i = 0; i < objects; ++i) {
        char line[256];
        // The comma goes before each box but the first, since JSON allows none after the last.
        // With 141 columns, box 142 lands at x 2, z 2.
        std::snprintf(line, sizeof line,
                      "%s{\"name\": \"Box %d\", \"transform\": {\"position\": [%d, 0.5, %d]}, "
                      "\"components\": [{\"type\": \"MeshRenderer\", \"fields\": {\"mesh\": \"box\"}}]}\n",
                      i ? "," : "", i, (i % side) * 2, (i / side) * 2);
        s += line;
    }
    return s + "]}\n";
}

} // namespace

int RunLoadScene(int argc, char** argv) {
    int objects = 20000, runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0)
            objects = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string file =
        (std::filesystem::temp_directory_path() / ("dz-bench-flat-" + std::to_string(objects) + ".json"))
            .string();
    // The unnamed stream is closed at the end of the statement, so the text is on file before the
    // loader opens it.
    std::ofstream(file) << FlatLevel(objects);
    const std::string empty = (std::filesystem::temp_directory_path() / "dz-bench-empty.json").string();
    std::ofstream(empty) << "{\"objects\": []}";
    EngineRuntime runtime(EngineOptions{});
    if (!runtime.Ready()) {
        std::fprintf(stderr, "load: the engine could not start\n");
        return 1;
    }
    World& world = runtime.GetWorld();
    std::vector<double> loads, unloads;
    const auto start = Clock::now();
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        if (!world.LoadSceneNow(file)) {
            std::fprintf(stderr, "load: the generated level did not load\n");
            return 1;
        }
        const auto t1 = Clock::now();
        // A time counts only if the whole level arrived, one root for each box.
        if (world.Roots().size() != static_cast<size_t>(objects)) {
            std::fprintf(stderr, "load: %zu roots, not %d\n", world.Roots().size(), objects);
            return 1;
        }
        world.LoadSceneNow(empty); // unloads the level
        const auto t2 = Clock::now();
        loads.push_back(Ms(t1 - t0));
        unloads.push_back(Ms(t2 - t1));
    }
    std::filesystem::remove(file);
    std::filesystem::remove(empty);
    // At least one run is enforced above, so max_element has a value to point at.
    std::printf("{\"scene\":\"load\",\"n\":%d,\"runs\":%d,\"mean_ms\":%.2f,\"p99_ms\":%.2f,\"wall_s\":%.2f,"
                "\"load_median_ms\":%.2f,\"unload_median_ms\":%.2f}\n",
                objects, runs, Median(loads), *std::max_element(loads.begin(), loads.end()),
                std::chrono::duration<double>(Clock::now() - start).count(), Median(loads), Median(unloads));
    return 0;
}

} // namespace dz::bench
