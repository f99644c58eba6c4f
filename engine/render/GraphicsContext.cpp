#include "engine/render/GraphicsContext.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <sched.h>

#include <cstdlib>
#include <string>

namespace dz {

namespace {
// Mesa's software renderer (llvmpipe) splits each frame into tiles shared out among one thread
// per usable core. With exactly as many threads as cores, a core sits idle whenever one of them
// is waiting for its next tile or the submitting thread holds it; one thread more keeps every
// core drawing (on 2 cores: about a tenth off the frame time of the render benchmark). A
// value already in the environment is the user's and stays. Hardware drivers ignore it.
// Its trilinear filter also mixes two mipmap levels only near where one gives way to the next
// ("brilinear"; elsewhere a single bilinear lookup): our textures are noise and soft patterns, in
// which the difference does not show, and the textured ground, road and walls that fill most of
// the screen cost a sixth less (the training level's frame: 245 to 206 million instructions).
void TuneSoftwareRasteriser() {
    static const bool done = [] {
        if (std::getenv("GALLIVM_PERF") == nullptr) {
            setenv("GALLIVM_PERF", "brilinear", 0);
        }
        if (std::getenv("LP_NUM_THREADS") != nullptr) {
            return true;
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
        if (cores > 1) {
            setenv("LP_NUM_THREADS", std::to_string(cores + 1).c_str(), 0);
        }
        return true;
    }();
    (void)done;
}
} // namespace

std::unique_ptr<GraphicsContext> GraphicsContext::CreateOffscreen() {
    TuneSoftwareRasteriser();
    if (!epoxy_has_egl()) {
        Log::Error("render: no EGL library, cannot render offscreen");
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        Log::Error("render: EGL has no eglGetPlatformDisplayEXT, cannot render offscreen");
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        Log::Error("render: EGL surfaceless display did not initialise");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        Log::Error("render: EGL cannot bind desktop OpenGL");
        return nullptr;
    }
    // Mesa's surfaceless platform offers configs with a pbuffer bit or none at all; we never make
    // a surface, so take either.
    const EGLint withPbuffer[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                  EGL_NONE};
    const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, withPbuffer, &config, 1, &count) || count == 0) {
        if (!eglChooseConfig(display, anyConfig, &config, 1, &count) || count == 0) {
            eglTerminate(display);
            Log::Error("render: EGL offers no OpenGL config");
            return nullptr;
        }
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        Log::Error("render: EGL could not create an OpenGL 3.3 core context");
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        eglTerminate(display);
        Log::Error("render: EGL context cannot be made current without a surface");
        return nullptr;
    }
    std::unique_ptr<GraphicsContext> result(new GraphicsContext());
    result->eglDisplay = display;
    result->eglContext = context;
    result->ReadRendererName();
    return result;
}

std::unique_ptr<GraphicsContext> GraphicsContext::CreateWindowed(const WindowDesc& desc) {
    TuneSoftwareRasteriser();
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("render: SDL video did not start: ") + SDL_GetError());
            return nullptr;
        }
        started = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int width = desc.width, height = desc.height;
    if (width < 64 || height < 64) {
        Log::Warning("render: window size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is too small, using 1280x720");
        width = 1280;
        height = 720;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (desc.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
    if (!window) {
        Log::Error(std::string("render: SDL window not created: ") + SDL_GetError());
        if (started) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        Log::Error(std::string("render: no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        if (started) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        return nullptr;
    }
    std::unique_ptr<GraphicsContext> result(new GraphicsContext());
    result->window = window;
    result->sdlContext = context;
    result->fullscreen = desc.fullscreen;
    result->sdlVideoStarted = started;
    SDL_GL_MakeCurrent(window, context);
    result->SetVsync(desc.vsync);
    result->ReadRendererName();
    return result;
}

GraphicsContext::~GraphicsContext() {
    if (window) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext));
        SDL_DestroyWindow(window);
        if (sdlVideoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    if (eglDisplay) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(eglDisplay, eglContext);
        eglTerminate(eglDisplay);
        eglReleaseThread();
    }
}

void GraphicsContext::ReadRendererName() {
    const GLubyte* name = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    rendererName = name ? reinterpret_cast<const char*>(name) : "unknown";
    Log::Info("render: " + rendererName + ", OpenGL " +
              (version ? reinterpret_cast<const char*>(version) : std::string("?")) +
              (IsOffscreen() ? " (offscreen)" : " (window)"));
}

glm::ivec2 GraphicsContext::DrawableSize() const {
    if (!window) {
        return {0, 0};
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {w, h};
}

void GraphicsContext::SetFullscreen(bool on) {
    if (!window || on == fullscreen) {
        return;
    }
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("render: full-screen switch failed: ") + SDL_GetError());
        return;
    }
    fullscreen = on;
}

bool GraphicsContext::SetVsync(bool on) {
    if (!window) {
        return false;
    }
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void GraphicsContext::SetWindowSize(int width, int height) {
    if (window && width >= 64 && height >= 64) {
        SDL_SetWindowSize(window, width, height);
    }
}

void GraphicsContext::MakeCurrent() {
    if (window) {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(sdlContext));
    } else if (eglDisplay) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext);
    }
}

void GraphicsContext::Present() {
    if (window) {
        SDL_GL_SwapWindow(window);
    } else if (eglContext) {
        glFinish();
    }
}

} // namespace dz
