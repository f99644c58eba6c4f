// dropzone-bench: the scene benchmarks, one executable. `dropzone-bench <scene> [args]` runs one
// scene; `--list` prints each scene with its default arguments. Add a scene by adding its entry
// to the table below (and its library to bench/scenes/CMakeLists.txt).

#include "bench/scenes/SceneTable.h"

#include "bench/physics/PhysicsScenes.h"
#if DZ_BENCH_NAV || DZ_BENCH_ANIM
#include "bench/nav/NavScenes.h" // declares the animation scene too
#endif

#if DZ_BENCH_RENDER
#include "bench/render/RenderBenchScene.h"
#endif
#if DZ_BENCH_PLAYER
#include "bench/player/LoadScene.h"
#include "bench/player/MissionScene.h"
#include "bench/player/PlayerScene.h"
#endif

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using dz::bench::SceneEntry;

// The crowd row sits outside every #if, so the array has at least one element whichever DZ_BENCH_
// switches are set. Names must be unique, because main runs the first row whose name matches
// exactly and a later duplicate would never be reached. The default arguments are only printed by
// `--list`; running a scene by name does not add them.
const SceneEntry kScenes[] = {
    {"crowd", &dz::bench::RunCrowdScene, "--n 1000",
     "crowd [--n 1000] [--floor] [--frames 600]: movers converging on the player, bullets, a box pile"},
#if DZ_BENCH_NAV
    {"followers", &dz::bench::RunFollowersScene, "--n 200",
     "followers [--n 200] [--frames 600] [--movers 0]: path followers on movers chasing a target"},
    {"navbake", &dz::bench::RunNavBakeScene, "",
     "navbake [--runs 5] [--monotone 1]: a 200 m level with 300 obstacles baked at 0.3 m"},
#endif
#if DZ_BENCH_ANIM
    {"clips", &dz::bench::RunClipsScene, "--n 500",
     "clips [--n 500] [--frames 600]: 20-bone clip players cross-fading and layering"},
#endif
#if DZ_BENCH_RENDER
    {"render", &dz::bench::RunRenderScene, "--objects 2000",
     "render [--objects 2000] [--frames 300] [--shadows 0|1] [--particles 0|1] [--hud 0|1] [--screenshot F]: "
     "1280x720 offscreen, mixed primitives, 1024 shadow map, 20 emitters, a HUD"},
#endif
#if DZ_BENCH_PLAYER
    {"player", &dz::bench::RunPlayerScene, "--minutes 10",
     "player [--minutes 10] [--fps 60] [--hud 1]: the training level with scripted play; wall time and the "
     "player's cost a frame"},
    {"load", &dz::bench::RunLoadScene, "--objects 20000",
     "load [--objects 20000] [--runs 5]: a generated flat level of that many root objects loaded and "
     "unloaded; load --scene NAME [--level 4] [--runs 5]: a game scene loaded, its navigation mesh from the "
     "cache and its first frames"},
#endif
};

void Usage() {
    std::fprintf(stderr, "usage: dropzone-bench <scene> [args] | --list\nscenes:\n");
    for (const SceneEntry& s : kScenes) {
        std::fprintf(stderr, "  %s\n", s.help);
    }
}

} // namespace

// `render --scene NAME` and `load --scene NAME` play a scene of the game through the whole engine.
bool GameScene(int argc, char** argv) {
    // Starts at 2 because argv[0] is the program and argv[1] the scene name. Only the flag's
    // presence is tested, not that a name follows it, and the match is exact, so `--scene=NAME`
    // does not count.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--scene") == 0)
            return true;
    return false;
}

int main(int argc, char** argv) {
    // argv[1] is read without further checks from here on, so a missing scene name has to end the
    // run first.
    if (argc < 2) {
        Usage();
        return 2;
    }
#if DZ_BENCH_PLAYER
    // This has to come before the table lookup, since "render" and "load" are also rows there and
    // would otherwise start the generated scenes. Any other first argument falls through, so
    // `crowd --scene X` still reaches the crowd row with its arguments untouched.
    if (GameScene(argc, argv)) {
        if (std::strcmp(argv[1], "render") == 0)
            return dz::bench::RunMissionRenderScene(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "load") == 0)
            return dz::bench::RunMissionLoadScene(argc - 1, argv + 1);
    }
#endif
    if (std::strcmp(argv[1], "--list") == 0) {
        // The list goes to stdout, one scene a line with its arguments after the name, while the
        // usage text goes to stderr.
        for (const SceneEntry& s : kScenes) {
            std::printf("%s %s\n", s.name, s.defaultArgs);
        }
        return 0;
    }
    for (const SceneEntry& s : kScenes) {
        if (std::strcmp(argv[1], s.name) == 0) {
            // Dropping the program name makes the scene name argv[0]. For `dropzone-bench crowd
            // --n 50`, argc is 4 here and the scene gets 3: "crowd", "--n" and "50". Its result
            // becomes the exit code.
            return s.run(argc - 1, argv + 1);
        }
    }
    // A scene whose switch was off in this build ends up here as well, with the same exit code 2
    // as a missing name.
    std::fprintf(stderr, "dropzone-bench: no scene named '%s'\n", argv[1]);
    Usage();
    return 2;
}
