#pragma once
// The render benchmark scene: 2,000 objects of mixed low-poly primitives (about 50,000 triangles,
// about half in view), a ground, a sun with a 1024² shadow map, 20 smoke emitters of 100
// particles and a HUD, drawn offscreen at 1280 × 720 through the engine's components and render
// system. Prints one JSON line.

namespace dz::bench {

// `render [--objects 2000] [--frames 300] [--warmup 30] [--width 1280] [--height 720]
// [--shadows 0|1] [--particles 0|1] [--hud 0|1] [--moving N] [--screenshot FILE]`; argv[0] is the scene
// name. `--moving N` turns N objects near the camera every frame, so the shadow map is redrawn.
// Returns the process exit code.
int RunRenderScene(int argc, char** argv);

} // namespace dz::bench
