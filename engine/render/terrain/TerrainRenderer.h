#pragma once
// Draws a terrain: builds a mesh from the heightfield of the Terrain on the same object (the same
// two triangles per cell as its collider) and hands it to the object's MeshRenderer, which brings
// the material fields (colour, shadows). The ground's texture layers are blended by the terrain's
// own layer weights (the ones footsteps read). Each frame it also adds the terrain's trees as
// instances (a cheaper form past `treeFarDistance`) and, for cameras that clear to the sky, a far
// ring: the terrain coarsely and low hills beyond it out to the horizon, drawn behind everything
// so no view ends in a void. Kept out of dz_render so the renderer needs no physics.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include "engine/render/RenderComponents.h"
#include <memory>

#include <memory>
#include <string>
#include <vector>

namespace dz {

class Mesh;
class MeshAsset;
class Terrain;

class TerrainRenderer : public RenderFeed {
public:
    // Layer k of the terrain's weights draws with texture k at its scale (metres per repeat).
    std::vector<std::string> layerTextures{"grass", "dirt", "rock", "sand"};
    std::vector<float> layerScales{6.0f, 6.0f, 10.0f, 8.0f};
    bool farRing = true;
    float ringRadius = 6000.0f;    // metres from the terrain's centre the far hills reach
    float ringHills = 70.0f;       // metres, the far hills' height
    float treeFarDistance = 60.0f; // metres from the camera past which trees take their cheap form

    TerrainRenderer() = default;
    // A copy builds its own mesh from its own terrain.
    TerrainRenderer(const TerrainRenderer& other);
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    static void Reflect(TypeBuilder<TerrainRenderer>& t);
    ~TerrainRenderer() override;
    void OnStart() override;
    void OnDestroy() override;
    void MakeReady() override;
    // Builds the mesh again from the terrain's current heights (after a change of heights).
    void Rebuild();
    void Feed(RenderList& list, const glm::vec3& eye, float farClip) override;

    // The mesh last built (null before the first build or with no terrain).
    const Mesh* BuiltMesh() const;
    const Mesh* RingMesh() const { return ring.get(); }
    // Trees added to the last frame in their near and far forms.
    int NearTreesDrawn() const { return nearDrawn; }
    int FarTreesDrawn() const { return farDrawn; }

private:
    struct TreeDraw {
        glm::vec3 position; // world, at the foot
        int kind;
        glm::mat4 place; // foot position, the tree's scales
    };
    void BuildRing(const Terrain& terrain);
    void BuildTrees(const Terrain& terrain);

    // Made for this terrain and owned by it, so it goes with the scene that holds it (a registry
    // entry would outlive every reload). Only this object's MeshRenderer points at it, and that
    // reference is cleared when this goes first.
    std::unique_ptr<MeshAsset> asset;
    int builds = 0;
    uint32_t builtFor = ~0u; // the terrain version the mesh was built from
    std::shared_ptr<Texture> weights;
    std::shared_ptr<Mesh> ring;
    Material ringMaterial;
    std::vector<TreeDraw> trees;
    uint32_t treesFor = ~0u; // the terrain version the tree list was built from
    int nearDrawn = 0, farDrawn = 0;
};

} // namespace dz
