#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/terrain/TerrainRenderer.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(TerrainRenderer, TheMeshFollowsTheHeightfieldTheColliderUses) {
    World world;
    GameObject& o = world.CreateObject("Patch");
    o.transform.SetPosition({-10, 1, 4});
    auto* terrain = o.AddComponent<Terrain>();
    terrain->size = {8, 5, 4};
    // 3 x 3 heights, rows along z: a ridge along x in the middle row.
    terrain->SetHeights(3, {0, 0, 0, 2, 3, 2, 0, 0, 0});
    terrain->Apply(); // fields written after creation are read in here
    auto* tr = o.AddComponent<TerrainRenderer>();
    world.RunFrame(0.02);
    const Mesh* mesh = tr->BuiltMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertices.size(), 9u);
    EXPECT_EQ(mesh->indices.size(), 2u * 3u * 4u); // two triangles in each of the 4 cells
    // The vertex at grid (1, 1) is local (4, 3, 2): the middle of the ridge.
    EXPECT_EQ(mesh->vertices[4].position, glm::vec3(4, 3, 2));
    // Every vertex sits where the terrain samples its height (world = local + position).
    for (const Vertex& v : mesh->vertices)
        EXPECT_FLOAT_EQ(v.position.y + 1, terrain->SampleHeight(v.position + glm::vec3(-10, 1, 4)));
    // Normals point up; on the ridge's slope they lean away from it (toward -z on the near side).
    EXPECT_GT(mesh->vertices[1].normal.y, 0.5f);
    EXPECT_LT(mesh->vertices[1].normal.z, 0.0f);
    // Triangles face up (clockwise seen from above in the left-handed frame, as the plane's do).
    const auto& p = mesh->vertices;
    const glm::vec3 a = p[mesh->indices[0]].position, b = p[mesh->indices[1]].position,
                    c = p[mesh->indices[2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
    // The object's renderer draws it.
    auto renderer = o.GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->mesh);
    EXPECT_EQ(renderer->mesh->parts.front().mesh.get(), mesh);
}

TEST(TerrainRenderer, WithoutATerrainItSaysSoAndDrawsNothing) {
    World world;
    GameObject& o = world.CreateObject("Bare");
    LogCapture capture;
    auto* tr = o.AddComponent<TerrainRenderer>();
    world.RunFrame(0.02);
    EXPECT_EQ(tr->BuiltMesh(), nullptr);
    EXPECT_TRUE(capture.Contains("no Terrain"));
}

} // namespace
} // namespace dz
