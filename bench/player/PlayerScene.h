#pragma once
// The player scene of dropzone-bench.

namespace dz::bench {

// `player [--minutes 10] [--fps 60] [--hud 1]`: the training level with ten minutes of scripted play
// (walk, sprint, strafe, jump, crouch, prone, look), headless and uncapped. Prints the wall time
// and the per-frame cost of the player (its components, its mover and its view clips), taken as
// the difference to the same level run with the player switched off. `--hud 0` switches the
// level's interface off, leaving the game's own cost.
int RunPlayerScene(int argc, char** argv);

} // namespace dz::bench
