/*
 * Stores the checked height grid, weight map and tree list, and answers queries in coordinates
 * relative to the terrain's origin. The setters test their whole input before writing, so a
 * refused call leaves the former values in place. Heights are interpolated within a grid cell,
 * while weights are read from a single cell without blending. Height and weight queries depend on
 * the size too, so SetSize must have succeeded before they give real answers.
 */
#include "engine/physics/TerrainData.h"

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace dz {

bool TerrainData::SetHeights(int res, const std::vector<float>& h) {
    // The cast comes before the multiplication because a large resolution squared can overflow an
    // int.
    if (res < 2 || h.size() != static_cast<size_t>(res) * res) {
        return Refuse("terrain heights: need resolution x resolution values, resolution at least 2");
    }
    for (float v : h) {
        if (!Finite(v)) {
            return Refuse("terrain heights: a height is not finite");
        }
    }
    resolution = res;
    heights = h;
    return true;
}

// A y of 0 is accepted, unlike width and depth, because the lookups here divide only by x and z.
bool TerrainData::SetSize(const glm::vec3& s) {
    if (!CheckVec(s, "terrain size") || !CheckPositive(s.x, "terrain width") ||
        !CheckPositive(s.z, "terrain depth") || s.y < 0.0f) {
        return false;
    }
    size = s;
    return true;
}

float TerrainData::HeightAt(float x, float z) const {
    if (resolution < 2 || size.x <= 0.0f || size.z <= 0.0f || !Finite(x) || !Finite(z)) {
        return 0.0f;
    }
    // Turns the position into grid units: on a width of 100 with resolution 5, x = 30 gives 1.2,
    // so column 1 and tx 0.2.
    float fx = std::clamp(x / size.x, 0.0f, 1.0f) * (resolution - 1);
    float fz = std::clamp(z / size.z, 0.0f, 1.0f) * (resolution - 1);
    // Stops at the last cell so that ix + 1 stays inside the grid. At the far edge tx becomes 1
    // instead.
    int ix = std::min(static_cast<int>(fx), resolution - 2);
    int iz = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - ix, tz = fz - iz;
    auto at = [&](int cx, int cz) { return heights[static_cast<size_t>(cz) * resolution + cx]; };
    // The same two triangles per cell as the collider: split from (1,0) to (0,1).
    float h00 = at(ix, iz), h10 = at(ix + 1, iz), h01 = at(ix, iz + 1), h11 = at(ix + 1, iz + 1);
    // Each half is the plane through its three corners. With h00 = 0, h10 = 2 and h01 = 4, the
    // point (0.25, 0.25) gives 0.5 + 1 = 1.5.
    if (tx + tz <= 1.0f) {
        return h00 + (h10 - h00) * tx + (h01 - h00) * tz;
    }
    return h11 + (h01 - h11) * (1.0f - tx) + (h10 - h11) * (1.0f - tz);
}

bool TerrainData::SetWeights(int w, int h, int l, const std::vector<float>& values) {
    if (w < 1 || h < 1 || l < 1 || values.size() != static_cast<size_t>(w) * h * l) {
        return Refuse("terrain weights: need width x height x layers values");
    }
    for (float v : values) {
        if (!Finite(v)) {
            return Refuse("terrain weights: a weight is not finite");
        }
    }
    weightWidth = w;
    weightHeight = h;
    layers = l;
    weights = values;
    return true;
}

// Returns the offset of the cell's first weight, not the cell number, or -1 without a map. On a 4
// x 4 map with 3 layers, column 2 of row 1 gives (1 * 4 + 2) * 3 = 18.
int TerrainData::CellIndex(float x, float z) const {
    if (layers == 0 || size.x <= 0.0f || size.z <= 0.0f || !Finite(x) || !Finite(z)) {
        return -1;
    }
    // Truncation as the map is read; the far edge and anything outside clamp to the last cell.
    int cx = std::clamp(static_cast<int>(x / size.x * weightWidth), 0, weightWidth - 1);
    int cz = std::clamp(static_cast<int>(z / size.z * weightHeight), 0, weightHeight - 1);
    return (cz * weightWidth + cx) * layers;
}

std::vector<float> TerrainData::WeightsAt(float x, float z) const {
    int i = CellIndex(x, z);
    if (i < 0) {
        return {};
    }
    return std::vector<float>(weights.begin() + i, weights.begin() + i + layers);
}

int TerrainData::DominantLayerAt(float x, float z) const {
    int i = CellIndex(x, z);
    if (i < 0) {
        return -1;
    }
    int best = 0;
    for (int k = 1; k < layers; ++k) {
        if (weights[i + k] > weights[i + best]) {
            best = k;
        }
    }
    return best;
}

// Changes this list alone; Terrain::RemoveTree goes through SetTrees instead to update its fields
// and collider.
bool TerrainData::RemoveTree(int index) {
    if (index < 0 || index >= static_cast<int>(trees.size())) {
        return false;
    }
    trees.erase(trees.begin() + index);
    return true;
}

glm::vec3 TerrainData::TreeLocalPosition(const TreeInstance& t) const {
    return glm::vec3(t.position.x * size.x, t.position.y * size.y, t.position.z * size.z);
}

ShapeDesc TerrainData::HeightfieldShape() const {
    ShapeDesc s;
    s.type = ShapeType::Heightfield;
    s.columns = resolution;
    s.rows = resolution;
    s.heights = heights;
    s.size = size;
    return s;
}

} // namespace dz
