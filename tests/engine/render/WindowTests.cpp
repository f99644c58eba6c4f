/*
 * Checks that a windowed context opens at the size asked for, gives the renderer a target of that
 * size, and still renders after full-screen, vsync and resize calls. One render list is drawn
 * before and after those changes, so its material must outlive both draws. A second test asks for
 * a window too small to accept and expects the default size and a log line.
 */
#include "engine/core/Log.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace dz {
namespace {

// The window path through SDL's offscreen video driver (what the tests run under): a real SDL
// window with its own default framebuffer, no X needed.
TEST(RenderWindow, OpensAWindowDrawsIntoItAndTogglesFullScreen) {
    WindowDesc desc;
    desc.title = "render test";
    desc.width = 320;
    desc.height = 200;
    auto context = GraphicsContext::CreateWindowed(desc);
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->IsOffscreen());
    EXPECT_EQ(context->DrawableSize(), glm::ivec2(320, 200));
    Renderer renderer(*context);
    ASSERT_TRUE(renderer.IsReady());
    EXPECT_EQ(renderer.TargetSize(), glm::ivec2(320, 200));

    Material red;
    red.colour = {1, 0, 0, 1};
    red.unlit = true;
    RenderList list;
    list.meshes.push_back({Mesh::Primitive(PrimitiveType::Box).get(), &red,
                           glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3)), 0});
    CameraView cam;
    renderer.Render(list, std::span(&cam, 1));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(renderer.ReadPixels(pixels));
    // Row 100, column 160, four bytes a pixel: (100 * 320 + 160) * 4 = 128640 is the red byte of
    // the middle pixel, and the byte after it is green.
    const size_t centre = (100 * 320 + 160) * 4;
    EXPECT_GT(pixels[centre], 240);
    EXPECT_LT(pixels[centre + 1], 15);
    context->Present();

    context->SetFullscreen(true);
    context->SetFullscreen(false);
    EXPECT_FALSE(context->IsFullscreen());
    context->SetVsync(false); // may be refused; must not fail
    context->SetWindowSize(400, 300);
    renderer.Render(list, std::span(&cam, 1));
    EXPECT_GT(renderer.TargetSize().x, 0);
}

TEST(RenderWindow, TooSmallAWindowFallsBackToTheDefaultSize) {
    // Stands before the window is made, so that the message logged during creation is caught.
    LogCapture capture;
    WindowDesc desc;
    desc.width = 10;
    desc.height = 10;
    auto context = GraphicsContext::CreateWindowed(desc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->DrawableSize(), glm::ivec2(1280, 720));
    EXPECT_TRUE(capture.Contains("too small"));
}

} // namespace
} // namespace dz
