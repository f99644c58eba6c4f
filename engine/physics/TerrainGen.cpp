/*
 * Makes hills, texture weights and tree positions from a seed by layering noise and fading it with
 * smooth ramps. GenerateHills needs only its settings, but GenerateLayerWeights and ScatterTrees
 * read slope and height from a TerrainData, so the grid and size must be set there first. No state
 * is kept between calls. The noise behind dirt, sand and woods uses its own seed offsets, so these
 * patterns don't simply repeat the hills.
 */
#include "engine/physics/TerrainGen.h"

#include "engine/math/Noise.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

float Rand(int x, int y, uint32_t seed) {
    return LatticeValue(x, y, seed);
}

float Noise(float x, float y, uint32_t seed) {
    return ValueNoise(x, y, seed);
}

// Each octave has half the strength and twice the frequency of the one before. Dividing by the
// summed strengths (1.75 for 3 octaves) keeps the result in the range of a single octave, so
// thresholds hold for different counts. At least one octave is needed, or this divides zero by
// zero.
float Fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x * f, y * f, seed + static_cast<uint32_t>(o) * 977u);
        norm += amp;
        amp *= 0.5f;
        f *= 2.0f;
    }
    return sum / norm;
}

// Gives 0 up to e0, 1 from e1 on, and an S-shaped ramp between; the two edges must differ.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// How far a local point is from the level area's centre, in metres.
float FlatDistance(float x, float z, const glm::vec3& size, glm::vec2 centre) {
    return glm::length(glm::vec2(x - centre.x * size.x, z - centre.y * size.z));
}

// The slope (1 − the normal's y) and height of the ground at a local point.
void Shape(const TerrainData& d, float x, float z, float& slope, float& height) {
    // The sampling step is one grid cell, but at least 0.5, so the differences below span real
    // changes in the grid. Flat ground gives slope 0, and a 45 degree incline about 0.29.
    const float e = std::max(d.Size().x / static_cast<float>(std::max(d.Resolution() - 1, 1)), 0.5f);
    const float hx = d.HeightAt(x + e, z) - d.HeightAt(x - e, z);
    const float hz = d.HeightAt(x, z + e) - d.HeightAt(x, z - e);
    const glm::vec3 n = glm::normalize(glm::vec3(-hx, 2.0f * e, -hz));
    slope = 1.0f - n.y;
    height = d.HeightAt(x, z);
}

} // namespace

// Takes coordinates already divided by the hill size, as GenerateHills passes them to the same
// 4-octave noise.
float HillNoise(float x, float z, uint32_t seed) {
    return Fbm(x, z, 4, seed);
}

std::vector<float> GenerateHills(const HillSettings& s) {
    // At least 2 points per side, since positions are divided by res - 1 to put the last point on
    // the far edge.
    const int res = std::max(s.resolution, 2);
    std::vector<float> heights(static_cast<size_t>(res) * static_cast<size_t>(res));
    const float cell = 1.0f / std::max(s.hillSize, 1.0f);
    for (int z = 0; z < res; ++z) {
        for (int x = 0; x < res; ++x) {
            const float px = s.size.x * static_cast<float>(x) / static_cast<float>(res - 1);
            const float pz = s.size.z * static_cast<float>(z) / static_cast<float>(res - 1);
            // Broad hills plus a little roughness; squared so valleys are wide and tops round.
            const float n = Fbm(px * cell, pz * cell, 4, s.seed);
            // Noise of 0.25 or less gives height 0, and 0.85 or more the full height. At 0.55 the
            // base is 0.5, raised to 1.6 is about 0.33, so hills of 25 reach about 8.2 there.
            float h = s.hillHeight * std::pow(std::clamp((n - 0.25f) / 0.6f, 0.0f, 1.0f), 1.6f);
            if (s.flatRadius > 0) {
                const float d = FlatDistance(px, pz, s.size, s.flatCentre);
                // The level area lies at height 0. With a radius of 50 the hills fade in from 50
                // and reach full height at 110.
                h *= Smooth(s.flatRadius, s.flatRadius * 1.8f + 20.0f, d);
            }
            heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)] = h;
        }
    }
    return heights;
}

std::vector<float> GenerateLayerWeights(const TerrainData& data, int cells, uint32_t seed, float flatRadius,
                                        glm::vec2 flatCentre) {
    cells = std::max(cells, 1);
    std::vector<float> w(static_cast<size_t>(cells) * static_cast<size_t>(cells) * 4);
    const glm::vec3 size = data.Size();
    float top = 0;
    for (float h : data.Heights()) {
        top = std::max(top, h);
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // Samples the cell's middle, which stands for the whole cell when CellIndex looks it
            // up.
            const float px = (static_cast<float>(x) + 0.5f) / static_cast<float>(cells) * size.x;
            const float pz = (static_cast<float>(z) + 0.5f) / static_cast<float>(cells) * size.z;
            float slope = 0, height = 0;
            Shape(data, px, pz, slope, height);
            // Rock starts at an incline of about 28 degrees and takes over fully at about 41.
            const float rock = Smooth(0.12f, 0.25f, slope);
            // Low ground is judged against the highest point: with a top of 25 it counts fully up
            // to 0.5 and not at all from 2. Without ground above 0 there is no sand, and the test
            // avoids dividing by zero.
            const float low = top > 0 ? 1.0f - Smooth(0.02f, 0.08f, height / top) : 0.0f;
            const float patch = Smooth(0.55f, 0.7f, Fbm(px / 40.0f, pz / 40.0f, 3, seed + 31u));
            float dirt = patch;
            float away = 1.0f; // 0 on the level area, 1 well outside it
            // With a radius of 50, sand is held off up to 55 and unrestricted from 80. The dirt
            // ring rises from 35 to 50, holds to 55 and is gone at 75.
            if (flatRadius > 0) {
                const float d = FlatDistance(px, pz, size, flatCentre);
                away = Smooth(flatRadius * 1.1f, flatRadius * 1.6f, d);
                // worn ground at the level area's edge, where people walk
                dirt = std::max(dirt, Smooth(flatRadius * 0.7f, flatRadius, d) *
                                          (1.0f - Smooth(flatRadius * 1.1f, flatRadius * 1.5f, d)));
            }
            // sandy patches in the bottoms of valleys, never on the level area
            const float sand =
                away * low * (1.0f - rock) * Smooth(0.55f, 0.7f, Fbm(px / 60.0f, pz / 60.0f, 2, seed + 53u));
            // Rock and sand take their share first, and grass and dirt split the rest, so the four
            // add up to 1. With rock 0.2, sand 0.3 and dirt 1, the rest is 0.5: dirt 0.425 and
            // grass 0.075.
            const float rest = std::max(0.0f, 1.0f - rock - sand);
            const float d = rest * dirt * 0.85f;
            float* out =
                &w[(static_cast<size_t>(z) * static_cast<size_t>(cells) + static_cast<size_t>(x)) * 4];
            out[kLayerGrass] = rest - d;
            out[kLayerDirt] = d;
            out[kLayerRock] = rock;
            out[kLayerSand] = sand;
        }
    }
    return w;
}

// May return fewer trees than asked: it makes at most 12 attempts per wanted tree, and steep, open
// or level ground rejects many.
std::vector<TreeInstance> ScatterTrees(const TerrainData& data, int count, int kinds, uint32_t seed,
                                       float flatRadius, glm::vec2 flatCentre) {
    std::vector<TreeInstance> trees;
    if (count <= 0 || kinds <= 0) {
        return trees;
    }
    trees.reserve(static_cast<size_t>(count));
    const glm::vec3 size = data.Size();
    // Trees grow in woods: try many points, keep those where the woods noise is dense enough.
    for (int attempt = 0; attempt < count * 12 && static_cast<int>(trees.size()) < count; ++attempt) {
        // The second argument numbers the draws of one attempt: 1 and 2 place the tree, 3 decides
        // whether it stays, 4 picks the kind, 5 and 6 the scales. Reusing a number would tie two
        // of these together.
        const float u = Rand(attempt, 1, seed), v = Rand(attempt, 2, seed);
        const float px = u * size.x, pz = v * size.z;
        if (px < 2 || pz < 2 || px > size.x - 2 || pz > size.z - 2) {
            continue;
        }
        if (flatRadius > 0 && FlatDistance(px, pz, size, flatCentre) < flatRadius * 1.15f) {
            continue;
        }
        float slope = 0, height = 0;
        Shape(data, px, pz, slope, height);
        const float woods = Fbm(px / 90.0f, pz / 90.0f, 3, seed + 7u);
        // Drops points steeper than where rock begins, then compares a draw with the woods'
        // density: noise of 0.475 gives 0.5, so about half the points there stay.
        if (slope > 0.12f || Rand(attempt, 3, seed) > Smooth(0.35f, 0.6f, woods)) {
            continue;
        }
        TreeInstance t;
        // The remainder stays within 0 to kinds - 1, which needs the check for positive kinds
        // above.
        t.prototype = static_cast<int>(LatticeHash(attempt, 4, seed) % static_cast<uint32_t>(kinds));
        // Stored as a fraction of size.y, which TreeLocalPosition multiplies back: ground at 6
        // under a size of 30 gives 0.2.
        t.position = {u, size.y > 0 ? height / size.y : 0.0f, v};
        t.widthScale = 0.8f + 0.5f * Rand(attempt, 5, seed);
        t.heightScale = 0.75f + 0.6f * Rand(attempt, 6, seed);
        trees.push_back(t);
    }
    return trees;
}

} // namespace dz
