/*
 * Finds what the player costs a frame by playing the training level twice, once with the player
 * and once with him switched off, and subtracting the mean frame times. Each play builds its own
 * runtime from the same random seed and feeds the same scripted input, so the player is the one
 * intended difference. A first stretch of frames is left out of the means and the percentile. The
 * distance travelled and the lowest height are printed beside the times as evidence that he moved
 * and stayed on the level.
 */
#include "bench/player/PlayerScene.h"

#include "app/EngineSetup.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneLoader.h"
#include "engine/store/StoreSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dz::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Ten seconds of play, repeated: every input of the controller and the look is exercised while
// the player stays in the open middle of the level (the look turns him round in wide circles).
void ScriptFrame(ScriptedInput& in, int64_t frame, int fps) {
    // The frame number alone decides the input, so both plays get the same script. At 60 fps,
    // frame 200 is 20 frames into second 3, which is phase 3; second 13 is phase 3 again.
    const int64_t second = frame / fps;
    const int64_t inSecond = frame % fps;
    const int64_t phase = second % 10;
    if (inSecond != 0) {
        // A second jump halfway through the phase, the one input that does not fall on the first
        // frame of a second.
        if (phase == 3 && inSecond == fps / 2)
            in.Press("Jump");
        return;
    }
    // What the last second held is let go before the new inputs are set, so the sprint of phase 1
    // does not run on into phase 2. The axes then stay as set until the next second.
    in.ReleaseAll();
    in.SetAxis("Mouse X", 0.35f); // about 84 degrees a second: circles of a few units
    // Five seconds one way and five the other cancel out, so the look does not drift up or down
    // over a long run.
    in.SetAxis("Mouse Y", phase < 5 ? 0.2f : -0.2f);
    switch (phase) {
    case 0:
        in.SetAxis("Vertical", 1);
        break;
    case 1:
        in.SetAxis("Vertical", 1);
        in.Hold("Sprint");
        break;
    case 2:
        in.SetAxis("Horizontal", 1);
        in.SetAxis("Vertical", 1);
        break;
    case 3:
        in.SetAxis("Vertical", 1);
        in.Press("Jump");
        break;
    case 4:
        in.Press("Crouch");
        in.SetAxis("Vertical", 1);
        break;
    case 5:
        in.Press("GoProne");
        in.SetAxis("Horizontal", -1);
        break;
    case 6:
        in.Press("GoProne");
        in.SetAxis("Vertical", -1);
        break; // stands up again
    case 7:
        in.SetAxis("Vertical", 1);
        in.Hold("Fire2");
        break;
    case 8:
        in.SetAxis("Horizontal", 1);
        in.Hold("Sprint");
        break;
    default:
        break; // standing still
    }
}

// With the player switched off, travelled stays 0 and lowest keeps its huge starting value; only
// the other play's are printed.
struct Run {
    double wallSeconds = 0;
    std::vector<double> frameMs;
    double travelled = 0; // metres the player covered, to show the script really plays
    float lowest = 1e9f;  // lowest height reached: the player never left the level
};

// A level that does not load ends the process with code 1, since there would be no times to
// compare.
Run Play(int64_t frames, int fps, bool withPlayer, bool hud) {
    EngineRandom().Seed(1);
    EngineOptions options;
    options.scriptedInput = true;
    EngineRuntime runtime(options);
    World& world = runtime.GetWorld();
    std::string error;
    if (!SceneLoader::LoadSceneFile(world, "data/scenes/training.json", error)) {
        Log::Error("player bench: " + error);
        std::exit(1);
    }
    // He is switched off and not removed, so both plays load the same level and differ only in
    // what runs.
    if (!withPlayer)
        if (GameObject* player = world.FindByName("Player"))
            player->SetActive(false);
    // Without the interface the figures show the game's own cost alone.
    if (!hud)
        if (GameObject* canvas = world.FindByName("Canvas"))
            canvas->SetActive(false);
    ScriptedInput& in = runtime.Input().Script();
    const double dt = 1.0 / fps;
    Run run;
    // Reserved in advance so that the list does not grow, and allocate, in the middle of play.
    run.frameMs.reserve(static_cast<size_t>(frames));
    GameObject* player = world.FindByName("Player");
    glm::vec3 last = player ? player->transform.position() : glm::vec3(0.0f);
    const auto start = Clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        // The input is set before the clock is read; the frame time holds RunFrame alone.
        ScriptFrame(in, f, fps);
        const auto t0 = Clock::now();
        world.RunFrame(dt);
        run.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (withPlayer && player) {
            // Summed step by step, so a full circle counts its whole length although he ends where
            // he began.
            const glm::vec3 p = player->transform.position();
            run.travelled += glm::length(p - last);
            run.lowest = std::min(run.lowest, p.y);
            last = p;
        }
    }
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// Leaves out the first `from` samples and gives 0 if none remain.
double Mean(const std::vector<double>& v, size_t from) {
    double s = 0;
    for (size_t i = from; i < v.size(); ++i)
        s += v[i];
    return v.size() > from ? s / static_cast<double>(v.size() - from) : 0;
}

// The warm-up samples are cut while the list is still in time order; after sorting they could not
// be told apart. The index is cut to a whole number: of 200 remaining samples, p 0.99 takes index
// 197.
double Percentile(std::vector<double> v, size_t from, double p) {
    if (v.size() <= from)
        return 0;
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(from));
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int RunPlayerScene(int argc, char** argv) {
    double minutes = 10;
    int fps = 60;
    bool hud = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fps") == 0)
            fps = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--hud") == 0)
            hud = std::atoi(argv[i + 1]) != 0;
    }
    // Written as a negated comparison so that a minutes value that is not a number is refused too.
    // Text that is no number reads as 0 and ends here as well.
    if (!(minutes > 0) || fps <= 0) {
        std::fprintf(stderr, "player: --minutes and --fps must be positive\n");
        return 2;
    }
    EngineStore().OpenTemporary();
    // Ten minutes at 60 fps are 36000 frames, of which the first 300, five seconds, are left out.
    // A short run loses only a tenth: 1200 frames leave out 120.
    const int64_t frames = static_cast<int64_t>(minutes * 60.0 * fps);
    // The first seconds hold the bodies' fall and settling; the cost of play is taken after them.
    const size_t warm = static_cast<size_t>(std::min<int64_t>(frames / 10, 5 * fps));
    const Run with = Play(frames, fps, true, hud);
    const Run without = Play(frames, fps, false, hud);
    const double meanWith = Mean(with.frameMs, warm);
    const double meanWithout = Mean(without.frameMs, warm);
    // The difference of the means goes from milliseconds to microseconds: 0.25 against 0.20 ms
    // prints as 50.
    std::printf("{\"scene\":\"player\",\"n\":1,\"hud\":%d,\"frames\":%lld,\"fps\":%d,\"mean_ms\":%.5f,\"p99_"
                "ms\":%.5f,"
                "\"wall_s\":%.3f,\"level_without_player_mean_ms\":%.5f,\"wall_without_player_s\":%.3f,"
                "\"player_us_per_frame\":%.2f,\"travelled_m\":%.0f,\"lowest_y\":%.2f}\n",
                hud ? 1 : 0, static_cast<long long>(frames), fps, meanWith,
                Percentile(with.frameMs, warm, 0.99), with.wallSeconds, meanWithout, without.wallSeconds,
                (meanWith - meanWithout) * 1000.0, with.travelled, static_cast<double>(with.lowest));
    return 0;
}

} // namespace dz::bench
