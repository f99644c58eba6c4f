#include "app/GameLoop.h"

#include "app/EngineSetup.h"
#include "app/SceneChoice.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputDevices.h"
#include "engine/math/Rotation.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/DataPaths.h"
#include "engine/video/FullScreenVideo.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

constexpr const char* kNoDisplay = "no display (DISPLAY is not set or names no X server)";

int RunHeadless(const GameOptions& options, const char* why) {
    const long frames = options.frames < 0 ? 600 : options.frames;
    EngineRuntime runtime(EngineOptions{});
    if (!runtime.Ready())
        return 2;
    runtime.Input().SetTouchControlsMode(options.touch);
    World& world = runtime.GetWorld();
    NoCameraWatch watch;
    world.AddSystem(&watch);
    std::string error;
    if (!StartScene(world, options, error)) {
        world.RemoveSystem(&watch);
        return 2; // the loader has logged why
    }
    std::printf("dropzone: %s; running %s headless for %ld frames\n", why, options.scene.c_str(), frames);
    long ran = 0;
    const double step = options.fixedStep > 0.0 ? options.fixedStep : 1.0 / 60.0;
    for (; ran < frames && !world.QuitRequested(); ++ran)
        world.RunFrame(step);
    std::printf("dropzone: ran %ld frames, %zu objects in the scene\n", ran, world.Roots().size());
    world.RemoveSystem(&watch);
    return 0;
}

} // namespace

struct GameSession::Parts {
    // SDL's controller subsystem, on while a window is: without it no pad is ever reported. Ends
    // after the devices have closed their pads.
    struct PadSubsystem {
        bool on = false;
        ~PadSubsystem() {
            if (on)
                SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    } padSubsystem;
    InputDevices devices; // outlives the engine, whose teardown may still set the cursor lock
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<EngineRuntime> runtime;
    NoCameraWatch watch;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    // The intro video shows here, over everything, while the world waits.
    std::unique_ptr<VideoScreen> video;
    Canvas2D videoCanvas;

    ~Parts() {
        if (video && FullScreenVideo::CurrentPresenter() == video.get())
            FullScreenVideo::SetPresenter(nullptr);
        if (runtime)
            runtime->GetWorld().RemoveSystem(&watch);
        Screen::SetResolutionHandler(nullptr);
    }

    // One frame of the full-screen video: the world does not run, so the game clock stands
    // still and nothing falls or moves underneath it.
    void VideoFrame(double dt) {
        video->Advance(dt);
        video->Player().Show(*renderer, videoCanvas);
        AudioEngine::Global().Update(static_cast<float>(dt));
    }

    void Resize(bool offscreen) {
        glm::ivec2 size = offscreen ? glm::ivec2(1280, 720) : context->DrawableSize();
        if (size.x <= 0 || size.y <= 0)
            size = glm::ivec2(1280, 720);
        renderer->SetTargetSize(size);
        devices.SetScreenSize(size.x, size.y);
        runtime->UI().SetScreenSize(size.x, size.y);
        Screen::SetSize(size.x, size.y);
    }
};

GameSession::GameSession(const GameOptions& options) : parts(std::make_unique<Parts>()) {
    offscreen = !options.screenshot.empty();
    fixedStep = offscreen ? 1.0 / 60.0 : options.fixedStep;
    Parts& p = *parts;
    if (offscreen) {
        p.context = GraphicsContext::CreateOffscreen();
        if (!p.context) {
            error = "no offscreen OpenGL context; cannot take a screenshot";
            return;
        }
    } else {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) {
            noDisplay = true;
            error = kNoDisplay;
            return;
        }
        WindowDesc desc;
        desc.fullscreen = options.fullscreen;
        p.context = GraphicsContext::CreateWindowed(desc);
        if (!p.context) {
            noDisplay = true;
            error = "the window could not be opened";
            return;
        }
        // A DISPLAY that names no X server makes SDL fall through to a window nobody can see
        // (its offscreen driver), where an endless run would never end: that is no display.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
            p.context.reset();
            noDisplay = true;
            error = kNoDisplay;
            return;
        }
        // Pads plugged in before the start arrive as device events too, once this is on.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            p.padSubsystem.on = true;
        else
            Log::Warning(std::string("input: no game controller support: ") + SDL_GetError());
    }
    p.renderer = std::make_unique<Renderer>(*p.context);
    p.renderer->Settings().renderScale = options.renderScale;
    p.renderer->Settings().antiAliasing = options.fxaa ? AntiAliasing::Fxaa : AntiAliasing::Off;
    if (!p.renderer->IsReady()) {
        error = "the renderer could not start";
        return;
    }
    p.runtime = std::make_unique<EngineRuntime>(EngineOptions{false, p.renderer.get()});
    p.video = std::make_unique<VideoScreen>(&AudioEngine::Global());
    FullScreenVideo::SetPresenter(p.video.get());
    if (!p.runtime->Ready()) {
        error = "the scene list could not be read";
        sceneFailed = true;
        return;
    }
    InputSystem& input = p.runtime->Input();
    input.SetTouchControlsMode(options.touch);
    if (!offscreen) {
        // Playing starts with the mouse on the view: relative mode, no pointer, no screen edge.
        p.devices.SetCursorCapture(true);
        input.SetSource(&p.devices);
        input.SetCursorLocked(true);
    }
    p.Resize(offscreen);
    Screen::SetResolutionHandler([this](int w, int h, bool full) {
        if (offscreen)
            return;
        parts->context->SetFullscreen(full);
        if (!full)
            parts->context->SetWindowSize(w, h);
        parts->Resize(offscreen);
    });
    World& world = p.runtime->GetWorld();
    world.AddSystem(&p.watch);
    std::string loadError;
    if (!StartScene(world, options, loadError)) {
        if (offscreen) {
            error = loadError;
            sceneFailed = true;
            return;
        }
        // In a window the player sees why instead of an empty world.
        p.watch.Cancel();
        ShowScreenNotice(world, "LoadError", "The scene could not be loaded:\n" + loadError);
    }
    ready = true;
}

GameSession::~GameSession() = default;

World& GameSession::GetWorld() {
    return parts->runtime->GetWorld();
}

InputSystem& GameSession::Input() {
    return parts->runtime->Input();
}

SDL_Window* GameSession::Window() const {
    return parts->context ? parts->context->Window() : nullptr;
}

bool GameSession::Step() {
    Parts& p = *parts;
    bool running = true;
    if (!offscreen) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                running = false;
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                p.Resize(offscreen);
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
                p.context->SetFullscreen(!p.context->IsFullscreen());
                Screen::SetFullScreenState(p.context->IsFullscreen());
                p.Resize(offscreen);
            }
            p.devices.HandleEvent(e);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // Offscreen frames step at a fixed 60 per second so a screenshot shows the same moment.
    const double dt = fixedStep > 0.0 ? fixedStep : std::chrono::duration<double>(now - p.last).count();
    p.last = now;
    if (p.video->Playing())
        p.VideoFrame(dt);
    else
        GetWorld().RunFrame(dt);
    p.context->Present();
    return running;
}

bool GameSession::SaveScreenshot(const std::string& path) {
    return parts->renderer->SaveScreenshot(path);
}

namespace {
// Switches the scene's cameras off and looks from a place with a camera like the player's.
void LookFrom(World& world, const std::vector<float>& v) {
    std::vector<Camera*> cameras;
    world.FindComponents<Camera>(cameras);
    for (Camera* c : cameras)
        c->SetEnabled(false);
    GameObject& eye = world.CreateObject("ScreenshotView");
    eye.tag = "MainCamera";
    eye.transform.SetPosition({v[0], v[1], v[2]});
    eye.transform.SetRotation(EulerToQuat(glm::vec3(v[3], v[4], 0.0f)));
    auto* cam = eye.AddComponent<Camera>();
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 150.0f;
}
} // namespace

int RunGame(const GameOptions& options) {
    GameSession session(options);
    if (session.NoDisplay())
        return RunHeadless(options, session.Error().c_str());
    if (!session.Ready()) {
        std::fprintf(stderr, "dropzone: %s\n", session.Error().c_str());
        return session.SceneFailed() ? 2 : 1;
    }
    const bool offscreen = !options.screenshot.empty();
    const long frames = offscreen && options.frames < 0 ? 60 : options.frames;
    bool running = true;
    for (long f = 0; running && (frames < 0 || f < frames); ++f) {
        running = session.Step() && !session.GetWorld().QuitRequested();
        if (f == 0 && options.view.size() == 5)
            LookFrom(session.GetWorld(), options.view);
    }
    if (offscreen) {
        if (!session.SaveScreenshot(options.screenshot)) {
            std::fprintf(stderr, "dropzone: could not write %s\n", options.screenshot.c_str());
            return 1;
        }
        std::printf("dropzone: screenshot saved to %s\n", options.screenshot.c_str());
    }
    return 0;
}

} // namespace dz
