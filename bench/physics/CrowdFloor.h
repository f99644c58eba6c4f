#pragma once
// The crowd scene written directly on Bullet: the same objects, the same sweeps per enemy (up,
// sideways collide-and-slide, down, against candidates gathered once), the same rays and step,
// with no engine layer. Where the engine solves a case exactly (enemy against enemy, a drop
// onto an upright box, a ray against an enemy's capsule) this does the same; Bullet's sweeps and
// rays do everything else. It is the floor the engine-layer run is measured
// against.

namespace dz::bench {

int RunCrowdFloor(int n, int frames);

} // namespace dz::bench
