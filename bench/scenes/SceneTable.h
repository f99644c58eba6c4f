#pragma once
// The scene benchmarks of dropzone-bench. A scene is a function of the command line that prints
// one JSON line (scene, n, mean_ms, p99_ms, wall_s and its own numbers) and returns the exit code.

namespace dz::bench {

using SceneMain = int (*)(int argc, char** argv);

struct SceneEntry {
    const char* name;
    SceneMain run;
    const char* defaultArgs; // what `--list` (and scripts/run-benchmarks) runs it with
    const char* help;
};

} // namespace dz::bench
