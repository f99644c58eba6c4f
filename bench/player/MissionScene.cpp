/*
 * Measures a level's fight, either frame by frame or as the time to load it, and prints one JSON
 * line. The render scene stages the same fight twice, each time in a fresh runtime: first with no
 * renderer for the game's own cost, then drawn offscreen. Staging seeds the random numbers,
 * selects the level, loads the scene and draws the soldiers in; measuring then goes on from that
 * moment. The load scene stages nothing and times the scene load, the navigation mesh and the
 * first frames as separate spans.
 */
#include "bench/player/MissionScene.h"

#include "app/EngineSetup.h"
#include "engine/agents/AgentsSystem.h"
#include "engine/agents/SoldierAgent.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "game/player/HealthControllerPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace dz::bench {

namespace {

using Clock = std::chrono::steady_clock;
// The step each frame advances the game by, whatever time the frame really took. A slow machine
// therefore plays the same number of steps as a fast one.
constexpr double kDt = 1.0 / 60.0;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the whole process (every thread), so worker threads are not hidden.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined in milliseconds: 2 s and 500000 ns give 2000.5.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes a copy to sort, so the samples keep their order for the caller. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

// Takes the sample at 0.99 of the count, cut to a whole index: 150 samples give index 148, the
// second slowest, while 5 give index 4, simply the slowest. An empty list gives 0 before size() -
// 1 could wrap round.
double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0
                     : v[std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size())))];
}

// One set of options for both scenes. The load scene uses only the scene, level and runs; the
// render scene uses all but the runs.
struct Options {
    std::string scene = "mission";
    int level = 4;
    int frames = 300;
    int warmup = 30;
    int width = 1280;
    int height = 720;
    float renderScale = 1.0f;
    std::string screenshot;
    int runs = 5;
    bool shadows = true;
};

// Reads name and value in pairs, so a last name without a value is passed over. An unknown name
// returns false, which both callers turn into exit code 2.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* a = argv[i];
        const char* v = argv[i + 1];
        // The whole numbers are held to a minimum because atoi gives 0 for text that is no number:
        // `--frames x` runs one frame. Shadows stay on for any value but "off" and "0".
        if (std::strcmp(a, "--scene") == 0)
            o.scene = v;
        else if (std::strcmp(a, "--level") == 0)
            o.level = std::max(0, std::atoi(v));
        else if (std::strcmp(a, "--frames") == 0)
            o.frames = std::max(1, std::atoi(v));
        else if (std::strcmp(a, "--warmup") == 0)
            o.warmup = std::max(0, std::atoi(v));
        else if (std::strcmp(a, "--width") == 0)
            o.width = std::max(64, std::atoi(v));
        else if (std::strcmp(a, "--height") == 0)
            o.height = std::max(64, std::atoi(v));
        else if (std::strcmp(a, "--render-scale") == 0)
            o.renderScale = static_cast<float>(std::atof(v));
        else if (std::strcmp(a, "--screenshot") == 0)
            o.screenshot = v;
        else if (std::strcmp(a, "--shadows") == 0)
            o.shadows = std::strcmp(v, "off") != 0 && std::strcmp(v, "0") != 0;
        else if (std::strcmp(a, "--runs") == 0)
            o.runs = std::max(1, std::atoi(v));
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], a);
            return false;
        }
    }
    return true;
}

// Where the fight is staged: the town's crossing, looking up the main street.
const glm::vec3 kCrossing{1.5f, 1.1f, 18.0f};

// Raw pointers into the loaded scene, none of them deleted here. They are of use only while that
// scene stays loaded, so each pass fills a Fight of its own.
struct Fight {
    GameObject* player = nullptr;
    HealthControllerPlayer* health = nullptr;
    std::vector<SoldierAgent*> soldiers;

    // A soldier who has lost the player and searches still counts as in the fight. Each true
    // comparison adds 1.
    int Engaged() const {
        int n = 0;
        for (const SoldierAgent* s : soldiers)
            n += s->state == SoldierState::Engage || s->state == SoldierState::Search;
        return n;
    }
    // The player is the bait, not the subject: he must outlive the measured frames.
    void KeepAlive() const {
        // Without the health component there is nothing to refill, and the scene still runs.
        if (health)
            health->hitPoints = health->maximumHitPoints;
    }
};

// Loads the level, brings the player to the crossing and every soldier of the level into the
// fight (a shot's noise heard across the map, then six seconds of their moving to cover, peeking
// and firing while the player turns round on the spot).
bool Stage(EngineRuntime& runtime, const Options& o, Fight& fight) {
    // Both passes start from the same seed, so that the headless and the drawn figures describe
    // the same fight as nearly as possible. The level number goes into the store before the load,
    // so it is there for the level's first frames.
    EngineRandom().Seed(1);
    EngineStore().OpenTemporary();
    EngineStore().SetInt("SelectedLevel", o.level);
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf(o.scene))) {
        std::fprintf(stderr, "mission bench: scene '%s' did not load\n", o.scene.c_str());
        return false;
    }
    // Thirty steps make 0.5 s of game time, enough to pass the 0.3 s mark before the player and
    // soldiers are looked up.
    for (int i = 0; i < 30; ++i)
        world.RunFrame(kDt); // the level's objects come on after 0.3 s
    fight.player = world.FindByName("Player");
    if (!fight.player) {
        std::fprintf(stderr, "mission bench: no Player in '%s'\n", o.scene.c_str());
        return false;
    }
    fight.health = fight.player->GetComponent<HealthControllerPlayer>().Get();
    fight.player->transform.SetPosition(kCrossing);
    // The list is taken once, here. A soldier created later would be in neither the engaged count
    // nor the total.
    std::vector<SoldierAgent*> all;
    world.FindComponents<SoldierAgent>(all);
    fight.soldiers = all;
    ScriptedInput& in = runtime.Input().Script();
    in.SetAxis("Mouse X", 0.25f); // a turn a second and a half round
    // 360 steps are the six seconds. The noise is repeated at steps 0, 60 and so on up to 300, six
    // times in all, once for each second of game time.
    for (int i = 0; i < 360; ++i) {
        if (i % 60 == 0)
            AgentsSystem::ReportNoise(world, kCrossing, 20.0f);
        fight.KeepAlive();
        world.RunFrame(kDt);
    }
    return true;
}

// The lists get one entry for each measured frame. The render list and the shadow counts stay
// empty in the headless pass.
struct Measured {
    std::vector<double> wallMs, cpuMs, renderCpuMs;
    int engaged = 0, soldiers = 0;
    int shadowFrames = 0, stillShadowFrames = 0; // frames that redrew the shadow map, its still part
};

// Continues a staged fight for warmup + frames steps and records only the last `frames` of them. A
// null renderer means the headless pass: nothing to wait for and no render figures.
void Measure(EngineRuntime& runtime, const Fight& fight, int warmup, int frames, Renderer* renderer,
             Measured& m) {
    World& world = runtime.GetWorld();
    for (int i = 0; i < warmup + frames; ++i) {
        fight.KeepAlive();
        // Both clocks start after the refill of hit points, so that upkeep is not counted. The
        // processor clock sums all threads and can therefore exceed the wall time.
        const double c0 = CpuMs();
        const auto t0 = Clock::now();
        world.RunFrame(kDt);
        if (renderer)
            renderer->Finish(); // the frame is done when llvmpipe has drawn it
        // Warm-up frames do the same work as the others, waiting for the renderer included; only
        // their figures are dropped.
        if (i < warmup)
            continue;
        m.wallMs.push_back(Ms(Clock::now() - t0));
        m.cpuMs.push_back(CpuMs() - c0);
        if (renderer) {
            m.renderCpuMs.push_back(runtime.Render().LastCpuMs());
            m.shadowFrames += renderer->Stats().shadowMapRendered ? 1 : 0;
            m.stillShadowFrames += renderer->Stats().stillShadowsRendered ? 1 : 0;
        }
    }
    // Counted once after the last frame, so it tells whether the fight was still going at the end
    // of the measurement.
    m.engaged = fight.Engaged();
    m.soldiers = static_cast<int>(fight.soldiers.size());
}

} // namespace

// Returns 2 for bad options and 1 when the engine, the graphics or the staging fails. The JSON
// line is printed only once both passes have succeeded.
int RunMissionRenderScene(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o))
        return 2;
    Log::SetMinimumLevel(LogLevel::Warning);
    const auto start = Clock::now();

    // The game alone first: the same moment with nothing drawn.
    Measured headless;
    {
        // The enclosing block ends this runtime and its world before the drawn pass builds its
        // own, so the two never run side by side.
        EngineRuntime runtime(EngineOptions{true, nullptr});
        Fight fight;
        if (!runtime.Ready() || !Stage(runtime, o, fight))
            return 1;
        Measure(runtime, fight, o.warmup, o.frames, nullptr, headless);
    }

    auto context = GraphicsContext::CreateOffscreen();
    if (!context)
        return 1;
    Renderer renderer(*context);
    if (!renderer.IsReady())
        return 1;
    // Size and quality are set before the second runtime exists, so its staging frames are already
    // drawn as the measured ones are.
    renderer.SetTargetSize({o.width, o.height});
    renderer.Settings().renderScale = o.renderScale;
    renderer.Settings().shadows = o.shadows;
    Measured drawn;
    FrameStats stats;
    {
        // The renderer is declared outside this block and so outlives the runtime that is given
        // its address.
        EngineRuntime runtime(EngineOptions{true, &renderer});
        // The interface and the game's screen size must match the render target, or the layout
        // would be made for another size than the one drawn.
        runtime.UI().SetScreenSize(o.width, o.height);
        Screen::SetSize(o.width, o.height);
        Fight fight;
        if (!runtime.Ready() || !Stage(runtime, o, fight))
            return 1;
        Measure(runtime, fight, o.warmup, o.frames, &renderer, drawn);
        // These are the last frame's figures alone, copied before the screenshot is taken. The
        // shadow redraw counts are sums over all measured frames.
        stats = renderer.Stats();
        if (!o.screenshot.empty())
            renderer.SaveScreenshot(o.screenshot);
    }
    const double mean = Mean(drawn.wallMs);
    // The game_ figures come from the headless pass, the rest of the timings from the drawn one.
    // The frame rate is the mean turned round: 20 ms give 50 fps.
    std::printf("{\"scene\":\"render-%s\",\"n\":%d,\"level\":%d,\"engaged\":%d,\"width\":%d,\"height\":%d,"
                "\"render_scale\":%.2f,\"frames\":%d,\"fps\":%.1f,\"mean_ms\":%.3f,\"p99_ms\":%.3f,"
                "\"render_cpu_ms\":%.3f,\"game_cpu_ms\":%.3f,\"game_cpu_p99_ms\":%.3f,\"game_wall_ms\":%.3f,"
                "\"in_view\":%d,\"triangles_drawn\":%ld,\"draw_calls\":%d,\"shadow_casters\":%d,\"shadow_"
                "casters_moving\":%d,"
                "\"shadow_redrawn\":%d,\"still_shadow_redrawn\":%d,\"wall_s\":%.2f,\"renderer\":\"%s\"}\n",
                o.scene.c_str(), drawn.soldiers, o.level, drawn.engaged, o.width, o.height,
                static_cast<double>(o.renderScale), o.frames, mean > 0 ? 1000.0 / mean : 0.0, mean,
                P99(drawn.wallMs), Mean(drawn.renderCpuMs), Mean(headless.cpuMs), P99(headless.cpuMs),
                Mean(headless.wallMs), stats.instances, static_cast<long>(stats.triangles), stats.drawCalls,
                stats.shadowCasters, stats.shadowCastersMoving, drawn.shadowFrames, drawn.stillShadowFrames,
                std::chrono::duration<double>(Clock::now() - start).count(), context->RendererName().c_str());
    return 0;
}

// Prints medians for each part and the mean of the whole. Starting the runtime comes before the
// first clock reading and is in no figure.
int RunMissionLoadScene(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o))
        return 2;
    Log::SetMinimumLevel(LogLevel::Warning);
    EngineStore().OpenTemporary();
    EngineStore().SetInt("SelectedLevel", o.level);
    EngineRuntime runtime(EngineOptions{true, nullptr});
    if (!runtime.Ready())
        return 1;
    World& world = runtime.GetWorld();
    const std::string file = world.SceneFileOf(o.scene);
    size_t roots = 0;
    std::vector<double> loads, navs, starts, totals;
    // Starts true and is and-ed over the counted runs, so a single bake among them turns the
    // printed value to false.
    bool fromCache = true;
    const auto start = Clock::now();
    // Run 0 may bake the navigation mesh (a cold cache); it is not counted.
    for (int r = 0; r <= o.runs; ++r) {
        const auto t0 = Clock::now();
        if (!world.LoadSceneNow(file)) {
            std::fprintf(stderr, "load: scene '%s' did not load\n", o.scene.c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        roots = world.Roots().size();
        // Asking for the mesh here puts the work of making it ready in its own span, apart from
        // the first frames.
        NavigationSystem::Attach(world).Mesh();
        const auto t2 = Clock::now();
        // Twenty steps make a third of a second, just past the start.
        for (int i = 0; i < 20; ++i)
            world.RunFrame(kDt); // up to the level's start at 0.3 s
        const auto t3 = Clock::now();
        // With `--runs 5` the scene is loaded six times and the last five are recorded.
        if (r > 0) {
            fromCache = fromCache && NavigationSystem::Attach(world).LastBakeFromCache();
            loads.push_back(Ms(t1 - t0));
            navs.push_back(Ms(t2 - t1));
            starts.push_back(Ms(t3 - t2));
            totals.push_back(Ms(t3 - t0));
        }
        // Puts another scene in place after the last clock reading, so the next run again loads
        // the mission over the same scene. This counts in wall_s but in no median.
        world.LoadSceneNow(world.SceneFileOf("default"));
    }
    std::printf(
        "{\"scene\":\"load-%s\",\"n\":%zu,\"runs\":%d,\"mean_ms\":%.2f,\"p99_ms\":%.2f,\"wall_s\":%.2f,"
        "\"load_median_ms\":%.2f,\"nav_median_ms\":%.2f,\"nav_from_cache\":%s,\"start_median_ms\":%.2f,"
        "\"total_median_ms\":%.2f}\n",
        o.scene.c_str(), roots, o.runs, Mean(totals), P99(totals),
        std::chrono::duration<double>(Clock::now() - start).count(), Median(loads), Median(navs),
        fromCache ? "true" : "false", Median(starts), Median(totals));
    return 0;
}

} // namespace dz::bench
