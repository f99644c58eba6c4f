#pragma once
// A shared offscreen context and renderer for the render tests (building the shaders once keeps
// the suite fast), and pixel helpers with tolerances.

#include "engine/core/World.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dz::test {

class OffscreenRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Renders and reads back; pixels top row first.
    void RenderFrame(const RenderList& list, std::span<const CameraView> cameras,
                     const Canvas2D* canvas = nullptr);
    // Colour at pixel (x, y) with y from the top, 0..1.
    glm::vec4 At(int x, int y) const;
    // Colour where the camera sees a world point.
    glm::vec4 AtWorld(const CameraView& camera, const glm::vec3& world) const;
    // Saves the frame for a failing test to look at.
    void Dump(const std::string& name) const;

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static std::unique_ptr<GraphicsContext> context;
    static std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> pixels;
};

// A world with a render system drawing into the offscreen target: a black sky, white ambient
// light and a main camera at the origin looking along +z.
class RenderWorldTest : public OffscreenRenderTest {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        system = std::make_unique<RenderSystem>(renderer.get());
        world.AddSystem(system.get());
        GameObject& env = world.CreateObject("Environment");
        auto* e = env.AddComponent<RenderEnvironment>();
        e->skyTopColor = e->skyHorizonColor = e->skyBottomColor = Color{0, 0, 0, 1};
        e->ambientColor = Color{1, 1, 1, 1};
        GameObject& cam = world.CreateObject("MainCamera");
        cam.tag = "MainCamera";
        camera = cam.AddComponent<Camera>();
    }
    void TearDown() override { world.RemoveSystem(system.get()); }

    MeshRenderer* AddBox(const std::string& name, const glm::vec3& at, const Color& colour, int layer = 0) {
        GameObject& o = world.CreateObject(name);
        o.transform.SetPosition(at);
        o.SetLayer(layer);
        auto* r = o.AddComponent<MeshRenderer>();
        r->SetPrimitive(PrimitiveType::Box);
        r->color = colour;
        r->unlit = true;
        return r;
    }
    void Frame() {
        world.RunFrame(1.0 / 60.0);
        ASSERT_TRUE(renderer->ReadPixels(pixels));
    }

    World world;
    std::unique_ptr<RenderSystem> system;
    Camera* camera = nullptr;
};

// A plain sky of one colour and no sun, so a corner pixel reads exactly that colour.
Environment FlatEnvironment(const glm::vec3& sky);

::testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 0.03f);

} // namespace dz::test
