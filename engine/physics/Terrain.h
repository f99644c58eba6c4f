#pragma once
// The terrain: a height grid over width x depth units from its object's position, texture-weight
// layers, and trees. TerrainCollider makes it solid (trees included, as upright capsules); its
// hits report the TerrainCollider, whose object is the terrain's.

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/TerrainData.h"

#include <vector>

namespace dz {

class Terrain final : public Component {
public:
    // Scene data, read when the terrain becomes active (and after Apply()).
    glm::vec3 size{100.0f, 30.0f, 100.0f}; // width, top height (for tree heights), depth
    int heightmapResolution = 0;           // heights: resolution x resolution, rows along z
    std::vector<float> heights;
    int weightMapWidth = 0, weightMapHeight = 0, layerCount = 0;
    std::vector<float> weights;        // width x height cells of layerCount weights
    std::vector<float> treePrototypes; // radius, height per prototype
    std::vector<float> treeData;       // prototype, x, y, z (normalised), width, height scale per tree
    // Generated ground (docs/physics.md): with a seed, empty heights, weights and trees are made
    // from it when the terrain becomes active and written into the fields above.
    int generateSeed = 0; // 0: none
    float hillHeight = 25.0f;
    float hillSize = 120.0f;
    glm::vec2 flatCentre{0.5f, 0.5f}; // normalised
    float flatRadius = 0.0f;          // metres of level ground around it
    int generateTrees = 0;            // how many trees to scatter

    void OnEnable() override;
    static void Reflect(TypeBuilder<Terrain>& t);

    // The first active terrain of the world, if any.
    static Ref<Terrain> Active(World& world);

    const TerrainData& Data() const { return data; }
    glm::vec3 position() const { return transform().position(); }
    // Height of the ground under a world point, in world units.
    float SampleHeight(const glm::vec3& worldPoint) const;
    // The weights under a world point, one per texture layer, and the dominant layer (-1: none).
    std::vector<float> GetTextureMix(const glm::vec3& worldPoint) const;
    int DominantTexture(const glm::vec3& worldPoint) const;
    const std::vector<TreeInstance>& Trees() const { return data.trees; }
    void SetTrees(std::vector<TreeInstance> trees);
    bool RemoveTree(int index);
    void SetHeights(int resolution, std::vector<float> grid);
    // Re-reads the scene fields into the data and rebuilds the collider.
    void Apply();
    // Counts changes of heights, weights or trees, so what is drawn from them can follow.
    uint32_t Version() const { return version; }

private:
    void RebuildCollider();
    void Generate();
    TerrainData data;
    uint32_t version = 0;
};

class TerrainCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<TerrainCollider>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;
    void Rebuild() override;
    void SyncFields() override;

protected:
    void DestroyBackend() override;
    void ShapeNumbers(float& a, float& b, float& c) const override { a = b = c = 0; }

private:
    // One static capsule per tree, reported as this collider; never copied by a clone.
    struct TreeIds {
        std::vector<uint32_t> ids;
        TreeIds() = default;
        TreeIds(const TreeIds&) {}
        TreeIds& operator=(const TreeIds&) { return *this; }
    } trees;
};

} // namespace dz
