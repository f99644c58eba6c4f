// The main menu's two waits, through the whole engine with an offscreen renderer:
//   start  — from asking for the menu scene to its first frame drawn (the GPU finished);
//   level  — from the briefing's start button to the level's first frame drawn: the loading
//            panel's frame, the build of scene 1 and its first frame (the navigation mesh comes
//            from the cache: a first, uncounted run warms it).
//
//   build/bin/bench_menu [--runs 7]      (on 2 cores: /work/wt/bench2 build/bin/bench_menu)
//
// Targets: each under 300 ms on 2 cores. Prints one JSON line per wait with the median.
#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace dz;
using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Run {
    double start = 0, level = 0, loadFrame = 0;
    bool navFromCache = false;
};

bool Once(Renderer& renderer, Run& out) {
    EngineStore().OpenTemporary();
    EngineStore().SetInt("first", 1); // a returning player: nothing to seed
    EngineRuntime runtime(EngineOptions{true, &renderer});
    if (!runtime.Ready())
        return false;
    runtime.UI().SetScreenSize(kWidth, kHeight);
    World& world = runtime.GetWorld();
    const auto t0 = Clock::now();
    if (!world.LoadSceneNow(world.SceneFileOf("menu")))
        return false;
    world.RunFrame(kDt);
    renderer.Finish();
    out.start = Ms(Clock::now() - t0);
    for (int i = 0; i < 10; ++i)
        world.RunFrame(kDt);
    for (const char* path : {"MenuCanvas/HomePanel/PlayButton", "MenuCanvas/ModePanel/CampaignCard",
                             "MenuCanvas/LevelPanel/Levels/CHECKPOINT"}) {
        if (!UIClick(world, path))
            return false;
        world.RunFrame(kDt);
    }
    renderer.Finish();
    const auto t1 = Clock::now();
    if (!UIClick(world, "MenuCanvas/BriefingPanel/Sheet/StartButton"))
        return false;
    int frames = 0;
    Clock::time_point built;
    while (world.ActiveSceneIndex() != 1 && frames < 10) {
        world.RunFrame(kDt); // the loading panel's frames; the last one ends with the build
        ++frames;
        built = Clock::now();
    }
    if (world.ActiveSceneIndex() != 1)
        return false;
    NavigationSystem::Attach(world).Mesh(); // what the soldiers will walk on, ready before play
    world.RunFrame(kDt);                    // the level's first frame
    renderer.Finish();
    out.level = Ms(Clock::now() - t1);
    out.loadFrame = Ms(Clock::now() - built);
    out.navFromCache = NavigationSystem::Attach(world).LastBakeFromCache();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    Log::SetMinimumLevel(LogLevel::Warning);
    setenv("DROPZONE_AUDIO", "off", 0);
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        std::fprintf(stderr, "bench_menu: no offscreen OpenGL context\n");
        return 2;
    }
    Renderer renderer(*context);
    if (!renderer.IsReady())
        return 2;
    renderer.SetTargetSize({kWidth, kHeight});
    Screen::SetSize(kWidth, kHeight);
    std::vector<double> starts, levels, firstFrames;
    bool cached = true;
    for (int r = 0; r <= runs; ++r) {
        Run run;
        if (!Once(renderer, run)) {
            std::fprintf(stderr, "bench_menu: the menu or the level did not come up\n");
            return 1;
        }
        if (r == 0) {
            // Warms the navigation cache, the shaders and the file cache; shown, not counted.
            std::printf("{\"bench\":\"menu-first-run-of-the-process\",\"start_ms\":%.1f,\"level_ms\":%.1f,"
                        "\"level_first_frame_ms\":%.1f,\"nav_from_cache\":%s}\n",
                        run.start, run.level, run.loadFrame, run.navFromCache ? "true" : "false");
            continue;
        }
        starts.push_back(run.start);
        levels.push_back(run.level);
        firstFrames.push_back(run.loadFrame);
        cached = cached && run.navFromCache;
    }
    std::printf("{\"bench\":\"menu-start-to-first-frame\",\"runs\":%d,\"median_ms\":%.1f,\"max_ms\":%.1f}\n",
                runs, Median(starts), *std::max_element(starts.begin(), starts.end()));
    std::printf("{\"bench\":\"menu-to-level-first-frame\",\"runs\":%d,\"median_ms\":%.1f,\"max_ms\":%.1f,"
                "\"level_first_frame_median_ms\":%.1f,\"nav_from_cache\":%s}\n",
                runs, Median(levels), *std::max_element(levels.begin(), levels.end()), Median(firstFrames),
                cached ? "true" : "false");
    return 0;
}
