// The terrain as drawn: layers blended by the weights the footsteps read, trees that go with
// their colliders, and a far ring that fills everything below the horizon whatever the far clip.

#include "tests/engine/render/RenderTestUtil.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/terrain/TerrainRenderer.h"

namespace dz::test {
namespace {

// A one-colour texture asset, for layers whose colour says which layer shows.
void AddSolidTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    if (AssetRegistry::Get().Find(TextureAsset::kKind, name)) {
        return;
    }
    auto asset = std::make_unique<TextureAsset>();
    asset->name = name;
    asset->texture = Texture::FromPixels(1, 1, TextureFormat::Rgba8, {r, g, b, 255}, false, false);
    AssetRegistry::Get().Add(std::move(asset));
}

class TerrainPicture : public OffscreenRenderTest {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        RegisterRenderAssetLoaders();
        AddSolidTexture("test-red", 255, 0, 0);
        AddSolidTexture("test-blue", 0, 0, 255);
        system = std::make_unique<RenderSystem>(renderer.get());
        world.AddSystem(system.get());
        GameObject& env = world.CreateObject("Environment");
        environment = env.AddComponent<RenderEnvironment>();
        environment->skyTopColor = environment->skyHorizonColor = Color{0, 0, 0, 1};
        environment->skyBottomColor = Color{1, 0, 1, 1}; // magenta: the sky below the horizon
        environment->ambientColor = Color{1, 1, 1, 1};
        GameObject& cam = world.CreateObject("MainCamera");
        cam.tag = "MainCamera";
        camera = cam.AddComponent<Camera>();
        camera->aspect = static_cast<float>(kWidth) / kHeight;
    }
    void TearDown() override { world.RemoveSystem(system.get()); }

    // A flat 30 × 30 m terrain at the origin, drawn unlit so colours are the layers' own.
    Terrain& MakeTerrain(bool ring) {
        GameObject& o = world.CreateObject("Ground");
        auto* t = o.AddComponent<Terrain>();
        t->size = {30, 10, 30};
        t->heightmapResolution = 3;
        t->heights.assign(9, 0.0f);
        o.AddComponent<TerrainCollider>();
        auto* mr = o.AddComponent<MeshRenderer>();
        mr->unlit = true;
        auto* tr = o.AddComponent<TerrainRenderer>();
        tr->layerTextures = {"test-red", "test-blue"};
        tr->farRing = ring;
        return *t;
    }
    void Frame() {
        world.RunFrame(1.0 / 60.0);
        ASSERT_TRUE(renderer->ReadPixels(pixels));
    }
    glm::vec4 Seen(const glm::vec3& p) const { return AtWorld(camera->View(), p); }

    World world;
    std::unique_ptr<RenderSystem> system;
    RenderEnvironment* environment = nullptr;
    Camera* camera = nullptr;
};

// Three weight cells across x: all red, half and half, all blue. At each cell's centre the
// ground shows that mix, and the terrain reports the same weights there (what footsteps read).
TEST_F(TerrainPicture, LayersBlendByTheTerrainsWeightsAtKnownPoints) {
    Terrain& t = MakeTerrain(false);
    t.weightMapWidth = 3;
    t.weightMapHeight = 1;
    t.layerCount = 2;
    t.weights = {1, 0, 0.5f, 0.5f, 0, 1};
    t.Apply();
    camera->transform().SetPosition({15, 25, 15});
    camera->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    Frame();
    Frame();
    struct Case {
        float x;
        float red, blue;
    };
    for (const Case& c : {Case{5, 1, 0}, Case{15, 0.5f, 0.5f}, Case{25, 0, 1}}) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_TRUE(Near(Seen({c.x, 0, 15}), {c.red, 0, c.blue, 1}, 0.04f));
        const std::vector<float> mix = t.GetTextureMix({c.x, 0, 15});
        ASSERT_EQ(mix.size(), 2u);
        EXPECT_FLOAT_EQ(mix[0], c.red);
        EXPECT_FLOAT_EQ(mix[1], c.blue);
    }
}

// A 64 m terrain in chunks of 32 m, red on its first three weight cells of eight and blue on
// the rest: the left chunk blends both layers, the right one samples only the blue layer (the
// weights of layer 1, the second texture). Each shows its own layer and not the other's. Within
// the left chunk only the cells the filter blends across the border sample both layers; across
// the border every cell still shows the blend of the weights at its place, so no cell has lost a
// layer that reaches it.
TEST_F(TerrainPicture, AChunkDrawsOnlyTheLayersThatReachIt) {
    Terrain& t = MakeTerrain(false);
    t.size = {64, 10, 64};
    t.heightmapResolution = 33;
    t.heights.assign(33 * 33, 0.0f);
    t.weightMapWidth = 8;
    t.weightMapHeight = 1;
    t.layerCount = 2;
    t.weights.clear();
    for (int x = 0; x < 8; ++x) {
        t.weights.insert(t.weights.end(), {x < 3 ? 1.0f : 0.0f, x < 3 ? 0.0f : 1.0f});
    }
    t.Apply();
    t.GetComponent<TerrainRenderer>()->Rebuild();
    camera->transform().SetPosition({32, 60, 32});
    camera->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    Frame();
    Frame();
    EXPECT_TRUE(Near(Seen({8, 0, 32}), {1, 0, 0, 1}, 0.04f));
    EXPECT_TRUE(Near(Seen({28, 0, 32}), {0, 0, 1, 1}, 0.04f)); // the left chunk's blue end
    EXPECT_TRUE(Near(Seen({50, 0, 32}), {0, 0, 1, 1}, 0.04f));
    // Weight cells are 8 m: the last red one's centre is at 20 m, the first blue one's at 28 m.
    for (float x : {13.0f, 17.0f, 19.0f, 21.0f, 23.0f, 25.0f, 27.0f, 29.0f, 31.0f}) {
        SCOPED_TRACE("x = " + std::to_string(x));
        const float red = std::clamp((28.0f - x) / 8.0f, 0.0f, 1.0f);
        EXPECT_TRUE(Near(Seen({x, 0, 32}), {red, 0, 1 - red, 1}, 0.04f));
    }
    const MeshAsset* drawn = t.GetComponent<MeshRenderer>()->mesh.Get();
    ASSERT_NE(drawn, nullptr);
    int blended = 0;
    for (const ModelPart& part : drawn->parts) {
        glm::vec2 span(1e9f, -1e9f);
        for (const Vertex& v : part.mesh->vertices) {
            span = {std::min(span.x, v.position.x), std::max(span.y, v.position.x)};
        }
        SCOPED_TRACE("ground from x = " + std::to_string(span.x) + " to " + std::to_string(span.y));
        // Only ground near the border blends.
        const bool nearBorder = span.x >= 16.0f && span.y <= 30.0f;
        blended += part.material.layerCount > 1 ? 1 : 0;
        EXPECT_TRUE(part.material.layerCount == 1 || nearBorder);
    }
    EXPECT_GE(blended, 1);
}

// A tree stands in the middle: it is drawn and a ray stops at it. Removed at run time, the
// next frame shows the ground there and the ray passes.
// With a renderer the terrain is built while the scene loads, and its start keeps that mesh;
// heights changed between the load and the start are built again at the start.
TEST_F(TerrainPicture, BuiltAtTheLoadAndAgainAtTheStartOnlyWhenTheHeightsChanged) {
    TerrainRenderer& kept = *MakeTerrain(false).GetComponent<TerrainRenderer>();
    Terrain& changed = MakeTerrain(false);
    system->MakeReady(world);
    const Mesh* keptMesh = kept.BuiltMesh();
    const Mesh* changedMesh = changed.GetComponent<TerrainRenderer>()->BuiltMesh();
    ASSERT_NE(keptMesh, nullptr);
    ASSERT_NE(changedMesh, nullptr);
    changed.SetHeights(3, std::vector<float>(9, 0.1f));
    Frame();
    EXPECT_EQ(kept.BuiltMesh(), keptMesh);
    EXPECT_NE(changed.GetComponent<TerrainRenderer>()->BuiltMesh(), changedMesh);
}

TEST_F(TerrainPicture, ARemovedTreeDisappearsWithItsCollider) {
    Terrain& t = MakeTerrain(false);
    t.treePrototypes = {0.4f, 8.0f};
    t.treeData = {0, 0.5f, 0, 0.5f, 1, 1, 0, 0.1f, 0, 0.1f, 1, 1};
    t.Apply();
    camera->transform().SetPosition({15, 3, 5});
    Frame();
    Frame();
    const glm::vec3 trunk{15, 1.5f, 15};
    const glm::vec4 ground = Seen({15, 0, 8});
    EXPECT_FALSE(Near(Seen(trunk), ground, 0.1f));
    EXPECT_FALSE(Near(Seen(trunk), {0, 0, 0, 1}, 0.05f)); // not the sky either
    EXPECT_TRUE(Physics::Raycast({15, 1.5f, 5}, {0, 0, 1}, nullptr, 20.0f));
    ASSERT_TRUE(t.RemoveTree(0));
    Frame();
    EXPECT_TRUE(Near(Seen(trunk), ground, 0.05f)); // the ground behind it now
    EXPECT_FALSE(Physics::Raycast({15, 1.5f, 5}, {0, 0, 1}, nullptr, 20.0f));
    auto* tr = t.GetComponent<TerrainRenderer>().Get();
    EXPECT_EQ(tr->NearTreesDrawn() + tr->FarTreesDrawn(), 1);
}

// Looking level from 40 m up with a far clip of 60 m, the view below the horizon reaches far
// past the terrain and the far clip: the far ring fills it, so no magenta (the sky's lower
// colour) shows below the horizon; without the ring it does.
TEST_F(TerrainPicture, TheFarRingFillsTheHorizonPastTheFarClip) {
    environment->fogMode = FogMode::Linear;
    environment->fogColor = Color{0.5f, 0.6f, 0.7f, 1};
    environment->fogStart = 30;
    environment->fogEnd = 200;
    Terrain& t = MakeTerrain(true);
    camera->farClipPlane = 60;
    camera->transform().SetPosition({15, 40, 15});
    const auto magentaBelowHorizon = [&] {
        int n = 0;
        for (int y = kHeight / 2 + 3; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // any share of the sky's magenta: red and blue together, no green
                const glm::vec4 c = At(x, y);
                n += c.r > 0.15f && c.b > 0.15f && c.g < 0.05f && std::abs(c.r - c.b) < 0.1f ? 1 : 0;
            }
        }
        return n;
    };
    for (float yaw : {0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        camera->transform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        Frame();
        Frame();
        EXPECT_EQ(magentaBelowHorizon(), 0);
        EXPECT_TRUE(Near(At(kWidth / 2, 2), {0, 0, 0, 1}, 0.05f)); // the sky above stays
    }
    t.GetComponent<TerrainRenderer>()->farRing = false;
    t.GetComponent<TerrainRenderer>()->Rebuild();
    Frame();
    EXPECT_GT(magentaBelowHorizon(), kWidth * 10);
}

// Near the camera the far ring is cut away only where the terrain lies over it: standing by
// the terrain's edge and looking out, the ring's ground just past the edge (well within the cut's
// radius) still shows, in the first layer's red, with no sky below the horizon.
TEST_F(TerrainPicture, TheRingIsCutAwayNearTheCameraOnlyUnderTheTerrain) {
    environment->fogMode = FogMode::Linear;
    environment->fogStart = 30;
    environment->fogEnd = 200;
    MakeTerrain(true);
    camera->farClipPlane = 60;
    camera->transform().SetPosition({15, 2, 26});
    Frame();
    Frame();
    const glm::vec4 pastEdge = Seen({15, -0.4f, 38});
    EXPECT_GT(pastEdge.r, 0.5f);
    EXPECT_LT(pastEdge.b, 0.2f) << "not the sky's magenta";
    EXPECT_TRUE(Near(Seen({15, 0, 28}), {1, 0, 0, 1}, 0.05f)); // the terrain itself
}

// Toward the far clip an opaque box fades into what lies behind it: its pixel mixes its own
// green with the far ring's red (never black, never the fog's flat blue), while a box nearer
// than the fog's start keeps its colour whole. The background is drawn after the scene, so this
// also shows it is laid under what the scene left, not over it.
TEST_F(TerrainPicture, AFadingSurfaceShowsTheFarRingBehindIt) {
    environment->fogMode = FogMode::Linear;
    environment->fogColor = Color{0, 0, 1, 1};
    environment->fogStart = 30;
    environment->fogEnd = 60;
    MakeTerrain(true);
    camera->farClipPlane = 60;
    camera->transform().SetPosition({15, 2, 0});
    for (const glm::vec3& at : {glm::vec3(15, 1.5f, 46.5f), glm::vec3(12, 1.5f, 11.5f)}) {
        GameObject& o = world.CreateObject("Box");
        o.transform.SetPosition(at);
        o.transform.SetLocalScale(glm::vec3(3.0f));
        auto* r = o.AddComponent<MeshRenderer>();
        r->SetPrimitive(PrimitiveType::Box);
        r->color = Color{0, 1, 0, 1};
        r->unlit = true;
    }
    Frame();
    Frame();
    const glm::vec4 fading = Seen({15, 1.5f, 45}); // its front face: (60 − 45) / 30 visible
    EXPECT_NEAR(fading.g, 0.5f, 0.08f);
    EXPECT_GT(fading.r, 0.25f);
    EXPECT_LT(fading.b, 0.1f);
    EXPECT_TRUE(Near(Seen({12, 1.5f, 10}), {0, 1, 0, 1}, 0.03f));
}

} // namespace
} // namespace dz::test
