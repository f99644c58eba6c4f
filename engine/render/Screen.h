#pragma once
// The size of the screen the game draws to, in pixels, and requests to change it. The window
// (or the offscreen target) sets the size each frame; game code reads it and may ask for a
// resolution, which the application applies to its window.

#include <functional>

namespace dz {

class Screen {
public:
    static int Width();
    static int Height();
    static bool FullScreen();
    // Set by whoever owns the target (the application or the render system).
    static void SetSize(int width, int height);
    static void SetFullScreenState(bool on);
    // Asks for a resolution; the application's handler applies it (nothing happens headless
    // beyond the size being reported back).
    static void SetResolution(int width, int height, bool fullScreen);
    static void SetResolutionHandler(std::function<void(int, int, bool)> handler);
};

} // namespace dz
