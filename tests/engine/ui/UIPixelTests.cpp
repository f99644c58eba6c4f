// The interface drawn through the real renderer (offscreen): the Y-up layout lands the right
// way up on screen.

#include "../render/RenderTestUtil.h"

#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"

namespace dz {
namespace {

using UIPixels = test::OffscreenRenderTest;

TEST_F(UIPixels, PanelsAndTextLandWhereTheLayoutPutsThem) {
    World world;
    RenderSystem render(renderer.get()); // outlives the interface attached to it
    UISystem ui;
    world.AddSystem(&ui);
    world.AddSystem(&render);
    ui.AttachTo(render); // drawn at the render system's point, at its target's size
    GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>()->referenceResolution = {kWidth / 2.0f, kHeight / 2.0f}; // scale 2
    canvas.AddComponent<UIRect>();
    // 20 × 10 units in the bottom-left corner: 40 × 20 pixels at the bottom of the image.
    GameObject& corner = world.CreateObject("Corner", &canvas);
    auto* r = corner.AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->sizeDelta = {20, 10};
    corner.AddComponent<UIPanel>()->color = {1, 0, 0, 1};
    // A white label across the top half.
    GameObject& label = world.CreateObject("Label", &canvas);
    auto* lr = label.AddComponent<UIRect>();
    lr->anchorMin = {0, 0.5f};
    lr->anchorMax = {1, 1};
    lr->sizeDelta = {0, 0};
    auto* text = label.AddComponent<UIText>();
    text->text = "<b>HUD</b>";
    text->fontSize = 12;
    auto* cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam->clearFlags = ClearFlags::SolidColour;
    cam->backgroundColor = {0, 0, 0, 1};
    world.RunFrame(0.02);
    ASSERT_TRUE(renderer->ReadPixels(pixels));
    EXPECT_TRUE(test::Near(At(10, kHeight - 5), {1, 0, 0, 1})) << "bottom-left corner is red";
    EXPECT_TRUE(test::Near(At(45, kHeight - 5), {0, 0, 0, 1}));
    EXPECT_TRUE(test::Near(At(kWidth - 5, 5), {0, 0, 0, 1})) << "nothing at the top right";
    int lit = 0, litBelow = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (At(x, y).g > 0.5f)
                ++(y < kHeight / 2 ? lit : litBelow);
    EXPECT_GT(lit, 40) << "text pixels in the top half";
    EXPECT_EQ(litBelow, 0);
    world.RemoveSystem(&render);
    world.RemoveSystem(&ui);
}

} // namespace
} // namespace dz
