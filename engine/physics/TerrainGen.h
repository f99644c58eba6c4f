#pragma once
// Generated ground: rolling hills and valleys from seeded noise, texture-layer weights from the
// shape of the ground, and trees scattered where they can stand. The same seed gives the same
// terrain on every machine, so levels can say "seed 7, hills 25 m" instead of listing heights.

#include "engine/physics/TerrainData.h"

#include <cstdint>
#include <vector>

namespace dz {

struct HillSettings {
    uint32_t seed = 1;
    int resolution = 129;         // heights per side
    glm::vec3 size{512, 60, 512}; // width, top height, depth
    float hillHeight = 30.0f;     // metres from the lowest valley to the highest hill
    float hillSize = 120.0f;      // metres across a typical hill
    glm::vec2 flatCentre{0.5f};   // normalised; the ground is level around it (a base, a town)
    float flatRadius = 0.0f;      // metres of level ground there (0: none)
};

// Smooth noise of a few octaves, about 0..1, one feature per unit of x and z.
float HillNoise(float x, float z, uint32_t seed);

// Heights in metres above the terrain's origin, resolution² rows along z; the level area sits at 0.
std::vector<float> GenerateHills(const HillSettings& s);

// The four layers the game's terrains use: 0 grass, 1 dirt, 2 rock, 3 sand.
enum TerrainLayer : int { kLayerGrass = 0, kLayerDirt = 1, kLayerRock = 2, kLayerSand = 3 };

// Weights (cells² × 4, summing to 1) for the data's heights: rock on steep slopes, sand low in
// the valleys, dirt in patches and on the level area's edge, grass elsewhere.
std::vector<float> GenerateLayerWeights(const TerrainData& data, int cells, uint32_t seed, float flatRadius,
                                        glm::vec2 flatCentre);

// Up to `count` trees of `kinds` prototypes on ground that is not steep, not rock and not on the
// level area; positions normalised as TreeInstance wants them.
std::vector<TreeInstance> ScatterTrees(const TerrainData& data, int count, int kinds, uint32_t seed,
                                       float flatRadius, glm::vec2 flatCentre);

} // namespace dz
