#pragma once
// The crowd scene written directly on Bullet: the same objects, the same sweeps per enemy (up,
// sideways collide-and-slide, down, against candidates gathered once), the same rays and step,
// with no engine layer (enemy against enemy uses the same exact capsule sweep as the engine's
// mover, Bullet's sweeps for everything else). It is the floor the engine-layer run is measured
// against.

namespace dz::bench {

int RunCrowdFloor(int n, int frames);

} // namespace dz::bench
