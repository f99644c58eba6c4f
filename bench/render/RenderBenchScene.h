#pragma once
// The render benchmark scene: 2,000 objects of mixed low-poly primitives (about 50,000 triangles,
// about half in view), a ground, a sun with a 1024² shadow map, 20 smoke emitters of 100
// particles and a HUD, drawn offscreen at 1280 × 720 through the engine's components and render
// system. Prints one JSON line.

namespace dz::bench {

// Arguments after the scene name: --objects N, --frames N, --warmup N, --width W, --height H,
// --screenshot FILE. Returns the process exit code.
int RunRenderScene(int argc, char** argv);

} // namespace dz::bench
