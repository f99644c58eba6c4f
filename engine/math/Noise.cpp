/*
 * Hashes integer lattice points into repeatable values and blends the four corners around a point,
 * with no stored table or state.
 */
#include "engine/math/Noise.h"

#include <cmath>

namespace dz {

uint32_t LatticeHash(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    // The shifts fold high bits down, since LatticeValue keeps just the low 24.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float LatticeValue(int x, int y, uint32_t seed) {
    return static_cast<float>(LatticeHash(x, y, seed) & 0xffffffu) / static_cast<float>(0x1000000);
}

float ValueNoise(float x, float y, uint32_t seed, int period) {
    // Because of floor, a negative x still gets a fraction from 0 up: -0.25 falls in cell -1 with
    // fx 0.75.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto at = [&](int i, int j) {
        if (period > 0) {
            // % keeps the sign, so period is added back: with period 4, -1 becomes 3 and 4 becomes
            // 0.
            i = ((i % period) + period) % period;
            j = ((j % period) + period) % period;
        }
        return LatticeValue(i, j, seed);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

} // namespace dz
