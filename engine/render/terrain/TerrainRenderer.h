#pragma once
// Draws a terrain: builds a mesh from the heightfield of the Terrain on the same object (the same
// two triangles per cell as its collider) and hands it to the object's MeshRenderer, which brings
// the material fields (colour, texture, shadows). Kept out of dz_render so the renderer needs no
// physics.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace dz {

class Mesh;
class MeshAsset;

class TerrainRenderer : public Component {
public:
    TerrainRenderer() = default;
    // A copy builds its own mesh from its own terrain.
    TerrainRenderer(const TerrainRenderer& other) : Component(other) {}
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    static void Reflect(TypeBuilder<TerrainRenderer>& t);
    void OnStart() override;
    // Builds the mesh again from the terrain's current heights (after a change of heights).
    void Rebuild();

    // The mesh last built (null before the first build or with no terrain).
    const Mesh* BuiltMesh() const;

private:
    const MeshAsset* asset = nullptr; // kept by the asset registry, so no reference to it dangles
    int builds = 0;
};

} // namespace dz
