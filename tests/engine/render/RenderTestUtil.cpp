/*
 * Implements the fixture that keeps one offscreen context and renderer for a whole suite, and the
 * helpers that read its frames. SetUpTestSuite creates the pair, SetUp brings the shared renderer
 * back to a known state before each test, and RenderFrame fills the pixel buffer that At, AtWorld
 * and Dump read, so a frame has to be read back first.
 */
#include "tests/engine/render/RenderTestUtil.h"

#include "engine/render/Image.h"

#include <cmath>

namespace dz::test {

std::unique_ptr<GraphicsContext> OffscreenRenderTest::context;
std::unique_ptr<Renderer> OffscreenRenderTest::renderer;

void OffscreenRenderTest::SetUpTestSuite() {
    if (!context) {
        context = GraphicsContext::CreateOffscreen();
    }
    // If no context could be made, both pointers stay null and SetUp fails each test with a
    // message.
    if (context && !renderer) {
        renderer = std::make_unique<Renderer>(*context);
    }
}

void OffscreenRenderTest::TearDownTestSuite() {
    // The renderer was built on the context, so it has to go first.
    renderer.reset();
    context.reset();
}

void OffscreenRenderTest::SetUp() {
    ASSERT_NE(context, nullptr) << "no offscreen OpenGL context (EGL surfaceless)";
    ASSERT_TRUE(renderer && renderer->IsReady());
    renderer->SetTargetSize({kWidth, kHeight});
    // Tests change these settings on the shared renderer; without the reset a change would leak
    // into the next test.
    renderer->Settings() = RenderSettings{};
}

void OffscreenRenderTest::RenderFrame(const RenderList& list, std::span<const CameraView> cameras,
                                      const Canvas2D* canvas) {
    renderer->Render(list, cameras, canvas);
    ASSERT_TRUE(renderer->ReadPixels(pixels));
}

glm::vec4 OffscreenRenderTest::At(int x, int y) const {
    // Four bytes per pixel, rows from the top: pixel (1, 2) starts at (2 × 160 + 1) × 4 = 1284.
    // The position must lie inside the frame.
    const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return glm::vec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]) / 255.0f;
}

glm::vec4 OffscreenRenderTest::AtWorld(const CameraView& camera, const glm::vec3& world) const {
    const glm::vec3 s = camera.WorldToScreen(world, {kWidth, kHeight});
    const int x = std::clamp(static_cast<int>(s.x), 0, kWidth - 1);
    // Screen y counts from the bottom but the rows from the top, so 0 becomes 119. Points off the
    // screen are clamped to the nearest edge pixel.
    const int y = std::clamp(kHeight - 1 - static_cast<int>(s.y), 0, kHeight - 1);
    return At(x, y);
}

void OffscreenRenderTest::Dump(const std::string& name) const {
    WritePng("/tmp/dz_render_" + name + ".png", kWidth, kHeight, pixels);
}

Environment FlatEnvironment(const glm::vec3& sky) {
    Environment env;
    env.skyTop = env.skyHorizon = env.skyBottom = sky;
    env.sun.enabled = false;
    env.ambient = glm::vec3(1.0f);
    return env;
}

::testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected, float tolerance) {
    // Alpha is compared as well, and a difference equal to the tolerance still passes.
    for (int k = 0; k < 4; ++k) {
        if (std::abs(actual[k] - expected[k]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
                   << ") is not within " << tolerance << " of (" << expected.r << ", " << expected.g << ", "
                   << expected.b << ", " << expected.a << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace dz::test
