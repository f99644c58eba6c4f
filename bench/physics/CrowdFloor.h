#pragma once
// The crowd scene written directly on Bullet: the same objects, the same sweeps per enemy (up,
// sideways collide-and-slide, down, against candidates gathered once), the same rays and step,
// with no engine layer. It is the floor the engine-layer run is measured against.

namespace dz::bench {

int RunCrowdFloor(int n, int frames);

} // namespace dz::bench
