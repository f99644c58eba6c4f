/*
 * Holds one process-wide record of the drawing size, the full-screen flag and an optional handler,
 * which the static accessors share. SetSize stores what the target reports, while SetResolution
 * forwards a request to the handler.
 */
#include "engine/render/Screen.h"

#include "engine/core/Log.h"

namespace dz {

namespace {
struct ScreenState {
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    std::function<void(int, int, bool)> handler;
};
ScreenState& State() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::Width() {
    return State().width;
}
int Screen::Height() {
    return State().height;
}
bool Screen::FullScreen() {
    return State().fullScreen;
}

void Screen::SetSize(int width, int height) {
    if (width > 0 && height > 0) {
        State().width = width;
        State().height = height;
    }
}

void Screen::SetFullScreenState(bool on) {
    State().fullScreen = on;
}

// With a handler installed the full-screen flag changes at once, but Width and Height keep their
// old values until SetSize reports new ones; without one the size is stored here directly.
void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width < 64 || height < 64 || width > 16384 || height > 16384) {
        Log::Warning("render: resolution " + std::to_string(width) + "x" + std::to_string(height) +
                     " refused");
        return;
    }
    ScreenState& s = State();
    s.fullScreen = fullScreen;
    if (s.handler) {
        s.handler(width, height, fullScreen);
    } else {
        s.width = width;
        s.height = height;
    }
}

void Screen::SetResolutionHandler(std::function<void(int, int, bool)> handler) {
    State().handler = std::move(handler);
}

} // namespace dz
