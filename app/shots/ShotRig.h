#pragma once
// What the docs' picture tools share: an offscreen renderer, and an engine on it sized to the
// pictures' 1280 × 720 with scripted input.

#include "app/EngineSetup.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

#include <cstdio>
#include <memory>
#include <string>

namespace dz::shots {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kDt = 1.0 / 60.0;

struct OffscreenRig {
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Renderer> renderer;
    // False (said on stderr under the tool's name) when there is no offscreen OpenGL.
    bool Open(const char* tool) {
        context = GraphicsContext::CreateOffscreen();
        if (!context) {
            std::fprintf(stderr, "%s: no offscreen OpenGL context\n", tool);
            return false;
        }
        renderer = std::make_unique<Renderer>(*context);
        return renderer->IsReady();
    }
};

// An engine drawing into the renderer at the pictures' size, driven by scripted input.
struct ShotRuntime {
    EngineRuntime runtime;
    explicit ShotRuntime(Renderer& renderer) : runtime(EngineOptions{true, &renderer}) {
        renderer.SetTargetSize({kWidth, kHeight});
        runtime.UI().SetScreenSize(kWidth, kHeight);
        Screen::SetSize(kWidth, kHeight);
    }
};

// Writes the picture and names it on stdout.
inline bool Save(Renderer& renderer, const std::string& path, const char* tool) {
    if (!renderer.SaveScreenshot(path))
        return false;
    std::printf("%s: %s\n", tool, path.c_str());
    return true;
}

} // namespace dz::shots
