#pragma once
// A shared offscreen context and renderer for the render tests (building the shaders once keeps
// the suite fast), and pixel helpers with tolerances.

#include "engine/render/GraphicsContext.h"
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

// A plain sky of one colour and no sun, so a corner pixel reads exactly that colour.
Environment FlatEnvironment(const glm::vec3& sky);

::testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 0.03f);

} // namespace dz::test
