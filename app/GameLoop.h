#pragma once
// The game in a window (or offscreen for a screenshot): devices in, frames at real time, the
// picture out.

#include "engine/input/InputSystem.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace dz {

class World;

struct GameOptions {
    std::string scene;      // as World::LoadScene takes it (ChooseScene checked it)
    std::string screenshot; // render offscreen, save a PNG after `frames` frames, exit
    long frames = -1;       // -1: until the window closes
    bool fullscreen = false;
    TouchControlsMode touch = TouchControlsMode::Auto; // the on-screen touch controls
    float renderScale = 1.0f;                          // the 3D scene's share of the window
    bool fxaa = false;                                 // the cheap anti-aliasing
    // Screenshots from a chosen place: x, y, z, pitch, yaw (degrees); the scene's cameras are
    // switched off and one camera looks from there. Empty: the scene's own view.
    std::vector<float> view;
    // Each frame steps the game by exactly this many seconds however long it took to draw (0:
    // by the clock). For recording a play at an even pace on a machine that cannot draw every
    // frame in time; the window and its devices work as ever. Offscreen frames always step 1/60.
    double fixedStep = 0.0;
};

// One game with its window (or offscreen target), engine and devices, stepped a frame at a time.
// In a window the mouse is captured for mouse look from the start (Escape gives it back).
class GameSession {
public:
    explicit GameSession(const GameOptions& options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // False when the window, renderer or scene list could not start (`Error()` says why); with
    // no display at all, `NoDisplay()` is true and the game runs headless instead.
    bool Ready() const { return ready; }
    bool NoDisplay() const { return noDisplay; }
    // Not ready because the scene list or (offscreen) the first scene did not load: exit status 2.
    bool SceneFailed() const { return sceneFailed; }
    const std::string& Error() const { return error; }

    // Takes the window's events, runs one frame and shows it. False once the window was closed.
    bool Step();
    bool SaveScreenshot(const std::string& path);

    World& GetWorld();
    InputSystem& Input();
    // The window (null offscreen).
    SDL_Window* Window() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    bool ready = false, noDisplay = false, offscreen = false, sceneFailed = false;
    double fixedStep = 0.0;
    std::string error;
};

// Returns the process exit status. Without a display the game says so and runs headless.
int RunGame(const GameOptions& options);

} // namespace dz
