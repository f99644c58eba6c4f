#pragma once
// Terrain data: a height grid over a rectangle, texture-weight layers and tree records. The
// physics side is a heightfield collider built from it (TerrainData::HeightfieldShape).

#include "engine/physics/PhysicsTypes.h"

#include <vector>

namespace dz {

struct TreeInstance {
    int prototype = 0;
    glm::vec3 position{0.0f}; // normalised: x and z in [0, 1] over the terrain, y in [0, 1] of its height
    float widthScale = 1.0f;
    float heightScale = 1.0f;
};

// A tree prototype's collision: an upright capsule at the tree's foot (radius 0 means none).
struct TreePrototype {
    float radius = 0.0f;
    float height = 0.0f;
};

class TerrainData {
public:
    // The grid: resolution x resolution heights (at least 2), rows along z; in units.
    bool SetHeights(int resolution, const std::vector<float>& heights);
    int Resolution() const { return resolution; }
    const std::vector<float>& Heights() const { return heights; }
    // Size: x width, y the largest height (for normalised tree heights), z depth.
    bool SetSize(const glm::vec3& size);
    const glm::vec3& Size() const { return size; }

    // Height above the terrain's origin at a point given relative to it, bilinear, clamped at the edges.
    float HeightAt(float localX, float localZ) const;

    // Texture weights: width x height cells, `layers` weights each (row-major, z rows).
    bool SetWeights(int width, int height, int layers, const std::vector<float>& weights);
    int WeightMapWidth() const { return weightWidth; }
    int WeightMapHeight() const { return weightHeight; }
    int LayerCount() const { return layers; }
    // The weights of the cell under a local point (indices clamped to the map); empty when none.
    std::vector<float> WeightsAt(float localX, float localZ) const;
    // The layer with the largest weight there (the first of equals), or -1 without a map.
    int DominantLayerAt(float localX, float localZ) const;

    std::vector<TreePrototype> prototypes;
    std::vector<TreeInstance> trees;
    bool RemoveTree(int index);
    // Where a tree stands, relative to the terrain's origin.
    glm::vec3 TreeLocalPosition(const TreeInstance& t) const;

    ShapeDesc HeightfieldShape() const;

private:
    int resolution = 0;
    std::vector<float> heights;
    glm::vec3 size{0.0f};
    int weightWidth = 0, weightHeight = 0, layers = 0;
    std::vector<float> weights;
    int CellIndex(float localX, float localZ) const;
};

} // namespace dz
