#pragma once
// The physics scenes of dropzone-bench.

namespace dz::bench {

// `crowd [--n 1000] [--floor] [--frames 600]`: the crowd scene of the benchmark scene list
// through the engine layer (world, components, our movers, rays and bodies), or with --floor
// the same work written directly on Bullet.
int RunCrowdScene(int argc, char** argv);

} // namespace dz::bench
