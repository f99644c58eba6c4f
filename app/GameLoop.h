#pragma once
// The game in a window (or offscreen for a screenshot): devices in, frames at real time, the
// picture out.

#include <string>

namespace dz {

struct GameOptions {
    std::string scene;      // as World::LoadScene takes it (ChooseScene checked it)
    std::string screenshot; // render offscreen, save a PNG after `frames` frames, exit
    long frames = -1;       // -1: until the window closes
    bool fullscreen = false;
};

// Returns the process exit status. Without a display the game says so and runs headless.
int RunGame(const GameOptions& options);

} // namespace dz
