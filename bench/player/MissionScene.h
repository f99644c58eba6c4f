#pragma once
// The mission map's moment of greatest load for dropzone-bench: a level's whole enemy group
// engaged round the player in the town.

namespace dz::bench {

// `render --scene mission [--level 4] [--frames 300] [--warmup 30] [--width 1280] [--height 720]
// [--render-scale 1] [--screenshot F]`: the level played through the whole engine, its soldiers
// brought into the fight round the player at the town's crossing, then the frames measured
// offscreen (fps, mean, p99, the renderer's own CPU share) and the same moment headless (the
// game's CPU time a frame without any drawing).
int RunMissionRenderScene(int argc, char** argv);

// `load --scene mission [--runs 5]`: the scene loaded by name, its navigation mesh made ready
// (from the cache once the first run has baked it) and its first frames run up to the level's
// start; medians of each part.
int RunMissionLoadScene(int argc, char** argv);

} // namespace dz::bench
