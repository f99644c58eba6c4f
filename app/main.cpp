// dropzone: the game. `dropzone --scenario FILE` runs a scripted scenario headless.
#include "app/GameLoop.h"
#include "app/RenderSetting.h"
#include "app/ScenarioRunner.h"
#include "app/SceneChoice.h"
#include "app/TouchSetting.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/store/StoreSystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(
        stderr, "usage: dropzone [--data-dir DIR] [--scene NAME] [--fullscreen] [--headless] [--frames N]\n"
                "                [--touch auto|on|off] [--render-scale 0.25..1] [--aa off|fxaa] (saved)\n"
                "                [--fixed-step SECONDS]\n"
                "       dropzone --version\n"
                "       dropzone --screenshot FILE.png [--scene NAME] [--frames N] [--view x,y,z,pitch,yaw]\n"
                "       dropzone --scenario FILE [--out FILE]\n");
}

// About 46 hours at 60 frames per second: more is a typing slip, not a run anyone waits for.
constexpr long kMaxFrames = 10'000'000;

// Digits only: "abc", "-1", "5x" and a 20-digit count are refused rather than read as 0, a
// negative count or an endless run.
bool ParseFrameCount(const std::string& text, long& out) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long n = std::stol(text);
    if (n > kMaxFrames)
        return false;
    out = n;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string scenario, outFile, dataDir, scene, screenshot;
    std::optional<float> renderScale;             // given: saved as the setting
    std::optional<dz::AntiAliasing> antiAliasing; // given: saved as the setting
    std::vector<float> view;
    long frames = 600;
    double fixedStep = 0.0;
    bool framesGiven = false, headless = false, fullscreen = false;
    std::optional<dz::TouchControlsMode> touch; // given: saved as the setting
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dropzone: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--scenario")
            scenario = next();
        else if (a == "--out")
            outFile = next();
        else if (a == "--data-dir")
            dataDir = next();
        else if (a == "--scene")
            scene = next();
        else if (a == "--screenshot")
            screenshot = next();
        else if (a == "--render-scale") {
            const std::string v = next();
            char* end = nullptr;
            renderScale = std::strtof(v.c_str(), &end);
            if (v.empty() || *end ||
                !(*renderScale >= dz::kMinRenderScale && *renderScale <= dz::kMaxRenderScale)) {
                std::fprintf(stderr, "dropzone: --render-scale takes a number from 0.25 to 1, not '%s'\n",
                             v.c_str());
                return 2;
            }
        } else if (a == "--fixed-step") {
            // Every frame steps the game by this time, for recording a play at an even pace.
            const std::string v = next();
            char* end = nullptr;
            fixedStep = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(fixedStep >= 0.001 && fixedStep <= 0.1)) {
                std::fprintf(stderr, "dropzone: --fixed-step takes seconds from 0.001 to 0.1, not '%s'\n",
                             v.c_str());
                return 2;
            }
        } else if (a == "--aa") {
            const std::string v = next();
            antiAliasing = dz::ParseAntiAliasing(v);
            if (!antiAliasing) {
                std::fprintf(stderr, "dropzone: --aa takes off or fxaa, not '%s'\n", v.c_str());
                return 2;
            }
        } else if (a == "--view") {
            // x,y,z,pitch,yaw
            const std::string v = next();
            view.clear();
            const char* p = v.c_str();
            char* end = nullptr;
            for (int k = 0; k < 5; ++k) {
                view.push_back(std::strtof(p, &end));
                if (end == p || !std::isfinite(view.back()) || (k < 4 ? *end != ',' : *end != 0)) {
                    std::fprintf(stderr, "dropzone: --view takes x,y,z,pitch,yaw, not '%s'\n", v.c_str());
                    return 2;
                }
                p = end + 1;
            }
        } else if (a == "--frames") {
            const std::string text = next();
            if (!ParseFrameCount(text, frames)) {
                std::fprintf(stderr, "dropzone: --frames takes a whole number from 0 to %ld, not '%s'\n",
                             kMaxFrames, text.c_str());
                return 2;
            }
            framesGiven = true;
        } else if (a == "--headless")
            headless = true;
        else if (a == "--fullscreen")
            fullscreen = true;
        else if (a == "--touch") {
            // The on-screen touch controls: shown after touch input (auto), or always / never.
            const std::string v = next();
            touch = dz::ParseTouchControlsMode(v);
            if (!touch) {
                std::fprintf(stderr, "dropzone: --touch takes auto, on or off, not '%s'\n", v.c_str());
                return 2;
            }
        } else if (a == "--version") {
            std::printf("dropzone %s\n", DZ_VERSION);
            return 0;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "dropzone: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }

    if (!scenario.empty()) {
        std::FILE* out = stdout;
        if (!outFile.empty()) {
            out = std::fopen(outFile.c_str(), "wb");
            if (!out) {
                std::fprintf(stderr, "dropzone: cannot write %s\n", outFile.c_str());
                return 2;
            }
        }
        dz::ScenarioResult r = dz::RunScenarioFile(scenario, out);
        if (out != stdout)
            std::fclose(out);
        if (r.exitCode != 0)
            std::fprintf(stderr, "dropzone: %s\n", r.error.c_str());
        return r.exitCode;
    }

    // A wrong scene name stops here, before a window opens, with the names that would work.
    const dz::SceneChoice choice = dz::ChooseScene(scene);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "dropzone: %s\n", choice.error.c_str());
        return 2;
    }

    // The player's own saved progress.
    dz::KeyValueStore& store = dz::EngineStore();
    if (!(dataDir.empty() ? store.OpenDefault() : store.Open(dataDir)))
        dz::Log::Warning("saved progress is kept in memory for this run");

    dz::GameOptions game;
    game.scene = choice.scene;
    game.screenshot = screenshot;
    // The render settings are saved with the progress too; --render-scale and --aa change them for
    // this and later runs (a screenshot only uses them).
    dz::RenderChoice render = dz::ReadRenderSettings(store);
    if (renderScale) {
        render.renderScale = *renderScale;
        if (screenshot.empty())
            dz::WriteRenderScaleSetting(store, *renderScale);
    }
    if (antiAliasing) {
        render.antiAliasing = *antiAliasing;
        if (screenshot.empty())
            dz::WriteAntiAliasingSetting(store, *antiAliasing);
    }
    game.renderScale = render.renderScale;
    game.fxaa = render.antiAliasing == dz::AntiAliasing::Fxaa;
    game.view = view;
    game.frames = framesGiven ? frames : -1;
    game.fullscreen = fullscreen;
    game.fixedStep = fixedStep;
    // The setting is saved with the progress; --touch changes it for this and later runs.
    if (touch)
        dz::WriteTouchControlsSetting(store, *touch);
    game.touch = touch ? *touch : dz::ReadTouchControlsSetting(store);
    if (headless) {
        game.frames = framesGiven ? frames : 600;
        setenv("DISPLAY", "", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    return dz::RunGame(game);
}
