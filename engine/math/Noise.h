#pragma once
// Lattice value noise for generated content (textures, hills): the same numbers on every
// machine for a seed, smooth between lattice points, optionally repeating so textures tile.

#include <cstdint>

namespace dz {

uint32_t LatticeHash(int x, int y, uint32_t seed);
// The lattice point's value in [0, 1).
float LatticeValue(int x, int y, uint32_t seed);
// Smooth noise in [0, 1] at (x, y) in lattice cells; with a period > 0 it repeats every period
// cells along both axes.
float ValueNoise(float x, float y, uint32_t seed, int period = 0);

} // namespace dz
