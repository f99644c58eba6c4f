#include "app/GameLoop.h"

#include "app/EngineSetup.h"
#include "app/SceneChoice.h"
#include "engine/core/Log.h"
#include "engine/input/InputDevices.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/DataPaths.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace dz {
namespace {

// After every scene load, a scene without a camera says so in the log and on screen.
class NoCameraWatch : public WorldSystem {
public:
    void OnSceneUnload(World&) override { check = true; }
    void OnFrameBegin(World& world) override {
        if (check)
            ShowNoCameraNotice(world, world.ActiveSceneName());
        check = false;
    }

    // A scene that did not load has its own notice.
    void Cancel() { check = false; }

private:
    bool check = false;
};

// Loads the first scene at once, so a scene that does not load is known before any frame runs.
// False with the loader's error.
bool StartScene(World& world, const GameOptions& options, std::string& error) {
    const std::string file = world.SceneFileOf(options.scene);
    LogCapture log(false); // the loader's error is logged as it happens; keep its text for the screen
    if (world.LoadSceneNow(file))
        return true;
    error = "the scene " + file + " could not be loaded";
    for (const LogCapture::Line& line : log.Lines())
        if (line.level == LogLevel::Error)
            error = line.text;
    return false;
}

int RunHeadless(const GameOptions& options, const char* why) {
    const long frames = options.frames < 0 ? 600 : options.frames;
    EngineRuntime runtime(EngineOptions{});
    if (!runtime.Ready())
        return 2;
    World& world = runtime.GetWorld();
    NoCameraWatch watch;
    world.AddSystem(&watch);
    std::string error;
    if (!StartScene(world, options, error)) {
        world.RemoveSystem(&watch);
        return 2; // the loader has logged why
    }
    std::printf("dropzone: %s; running %s headless for %ld frames\n", why, options.scene.c_str(), frames);
    for (long f = 0; f < frames; ++f)
        world.RunFrame(1.0 / 60.0);
    std::printf("dropzone: ran %ld frames, %zu objects in the scene\n", frames, world.Roots().size());
    world.RemoveSystem(&watch);
    return 0;
}

} // namespace

int RunGame(const GameOptions& options) {
    const bool offscreen = !options.screenshot.empty();
    std::unique_ptr<GraphicsContext> context;
    if (offscreen) {
        context = GraphicsContext::CreateOffscreen();
        if (!context) {
            std::fprintf(stderr, "dropzone: no offscreen OpenGL context; cannot take a screenshot\n");
            return 1;
        }
    } else {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland))
            return RunHeadless(options, "no display (DISPLAY is not set)");
        WindowDesc desc;
        desc.fullscreen = options.fullscreen;
        context = GraphicsContext::CreateWindowed(desc);
        if (!context)
            return RunHeadless(options, "the window could not be opened");
    }

    Renderer renderer(*context);
    if (!renderer.IsReady()) {
        std::fprintf(stderr, "dropzone: the renderer could not start\n");
        return 1;
    }
    EngineRuntime runtime(EngineOptions{false, &renderer});
    if (!runtime.Ready())
        return 1;
    InputDevices devices;
    if (!offscreen)
        runtime.Input().SetSource(&devices);
    World& world = runtime.GetWorld();

    auto resize = [&] {
        glm::ivec2 size = offscreen ? glm::ivec2(1280, 720) : context->DrawableSize();
        if (size.x <= 0 || size.y <= 0)
            size = glm::ivec2(1280, 720);
        renderer.SetTargetSize(size);
        devices.SetScreenSize(size.x, size.y);
        runtime.UI().SetScreenSize(size.x, size.y);
        Screen::SetSize(size.x, size.y);
    };
    resize();
    Screen::SetResolutionHandler([&](int w, int h, bool full) {
        if (offscreen)
            return;
        context->SetFullscreen(full);
        if (!full)
            context->SetWindowSize(w, h);
        resize();
    });
    NoCameraWatch watch;
    world.AddSystem(&watch);
    std::string loadError;
    if (!StartScene(world, options, loadError)) {
        if (offscreen) {
            world.RemoveSystem(&watch);
            return 2;
        }
        // In a window the player sees why instead of an empty world.
        watch.Cancel();
        ShowScreenNotice(world, "LoadError", "The scene could not be loaded:\n" + loadError);
    }

    const long frames = offscreen && options.frames < 0 ? 60 : options.frames;
    auto last = std::chrono::steady_clock::now();
    bool running = true;
    for (long f = 0; running && (frames < 0 || f < frames); ++f) {
        if (!offscreen) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) {
                    running = false;
                } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    resize();
                } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 &&
                           !e.key.repeat) {
                    context->SetFullscreen(!context->IsFullscreen());
                    Screen::SetFullScreenState(context->IsFullscreen());
                    resize();
                }
                devices.HandleEvent(e);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Offscreen frames step at a fixed 60 per second so a screenshot shows the same moment.
        const double dt = offscreen ? 1.0 / 60.0 : std::chrono::duration<double>(now - last).count();
        last = now;
        world.RunFrame(dt);
        context->Present();
    }
    if (offscreen) {
        if (!renderer.SaveScreenshot(options.screenshot)) {
            std::fprintf(stderr, "dropzone: could not write %s\n", options.screenshot.c_str());
            return 1;
        }
        std::printf("dropzone: screenshot saved to %s\n", options.screenshot.c_str());
    }
    Screen::SetResolutionHandler(nullptr);
    world.RemoveSystem(&watch);
    return 0;
}

} // namespace dz
