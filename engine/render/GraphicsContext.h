#pragma once
// An OpenGL 3.3 core context: either in an SDL window, or offscreen with no window system at all
// (EGL on Mesa's surfaceless platform), so tests and screenshots render without X.

#include <glm/vec2.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace dz {

struct WindowDesc {
    std::string title = "Dropzone";
    int width = 1280; // pixels; values below 64 fall back to 1280 × 720
    int height = 720;
    bool resizable = true;
    bool fullscreen = false; // desktop full screen (no mode change)
    bool vsync = true;       // swap interval 1; where the driver refuses, frames go out unsynced
};

class GraphicsContext {
public:
    // A context with no window and no default framebuffer; the renderer draws into its own
    // framebuffer object. Returns null (and logs why) when EGL surfaceless is not available.
    static std::unique_ptr<GraphicsContext> CreateOffscreen();
    // A resizable SDL window with a 3.3 core context. Returns null (and logs why) on failure.
    static std::unique_ptr<GraphicsContext> CreateWindowed(const WindowDesc& desc);

    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    bool IsOffscreen() const { return window == nullptr; }
    SDL_Window* Window() const { return window; }
    // Drawable size of the window in pixels (which may differ from its size in screen points);
    // zero offscreen.
    glm::ivec2 DrawableSize() const;

    void SetFullscreen(bool on);
    bool IsFullscreen() const { return fullscreen; }
    // Returns false when the driver refuses the interval (harmless; frames are then unsynced).
    bool SetVsync(bool on);
    void SetWindowSize(int width, int height);

    void MakeCurrent();
    // Shows the frame in the window. Offscreen it waits until the frame is drawn: GL work is
    // queued, and unpaced frames would return at once until one of them blocks on the backlog,
    // so a frame's time would not be what it costs.
    void Present();

    // "llvmpipe (LLVM 15.0.6, 256 bits)" and the like.
    const std::string& RendererName() const { return rendererName; }

private:
    GraphicsContext() = default;
    void ReadRendererName();

    SDL_Window* window = nullptr;
    void* sdlContext = nullptr;
    void* eglDisplay = nullptr;
    void* eglContext = nullptr;
    bool fullscreen = false;
    bool sdlVideoStarted = false;
    std::string rendererName;
};

} // namespace dz
