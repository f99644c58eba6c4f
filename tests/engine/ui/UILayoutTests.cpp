#include "UITestScene.h"

#include "engine/render/RenderSystem.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIText.h"

#include <cmath>
#include <memory>

namespace dz {
namespace {

using test::UIScene;

void ExpectBox(const UIBox& b, glm::vec2 min, glm::vec2 size, const char* what) {
    EXPECT_NEAR(b.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(b.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(b.size.x, size.x, 1e-3f) << what;
    EXPECT_NEAR(b.size.y, size.y, 1e-3f) << what;
}

// A start-up that throws unwinds its systems in member order: a render system destroyed before
// the interface attached to it must not be touched by the interface's own teardown (ASan
// reports the use after free this once was).
TEST(UISystemTeardown, ARenderSystemThatGoesFirstIsNeverTouched) {
    auto render = std::make_unique<RenderSystem>();
    {
        UISystem ui;
        ui.AttachTo(*render);
        render.reset();
        ui.Detach();
    }
    // Attaching again after a detach still works.
    RenderSystem kept;
    UISystem ui;
    ui.AttachTo(kept);
    ui.Detach();
    ui.AttachTo(kept);
}

TEST(CanvasScaler, ScaleFollowsWidthHeightOrBoth) {
    Canvas c;
    c.referenceResolution = {800, 600};
    struct Case {
        glm::vec2 screen;
        float match, scale;
    };
    const Case cases[] = {
        {{800, 600}, 0.5f, 1.0f},   {{1600, 1200}, 0.5f, 2.0f},           {{1600, 600}, 0.0f, 2.0f},
        {{1600, 600}, 1.0f, 1.0f},  {{1600, 600}, 0.5f, std::sqrt(2.0f)}, {{1280, 720}, 1.0f, 1.2f},
        {{1152, 648}, 0.0f, 1.44f},
    };
    for (const Case& k : cases) {
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.ScaleFor(k.screen), k.scale, 1e-5f)
            << k.screen.x << "x" << k.screen.y << " match " << k.match;
    }
    c.scaleMode = CanvasScaleMode::ConstantPixelSize;
    c.scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(c.ScaleFor({300, 300}), 1.5f);
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c.referenceResolution = {0, 600};
    EXPECT_FLOAT_EQ(c.ScaleFor({800, 600}), 1.0f) << "a broken reference resolution keeps scale 1";
}

TEST_F(UIScene, AnchorsPlaceAndStretchAtTwoResolutions) {
    GameObject& canvas = MakeCanvas("Canvas", {800, 600}, 1.0f); // follow the height
    // Top-right corner button, 100x40, 10 units in from both edges.
    GameObject& corner = MakeRect(canvas, "Pause", {-10, -10}, {100, 40});
    auto* cr = corner.GetComponent<UIRect>().Get();
    cr->anchorMin = cr->anchorMax = cr->pivot = {1, 1};
    // A bar stretched across the bottom with 20-unit margins, 30 high.
    GameObject& bar = MakeRect(canvas, "Bar", {0, 0}, {-40, 30});
    auto* br = bar.GetComponent<UIRect>().Get();
    br->anchorMin = {0, 0};
    br->anchorMax = {1, 0};
    br->pivot = {0.5f, 0};
    br->anchoredPosition = {0, 5};

    ui.Layout(world);
    ExpectBox(cr->screen, {690, 550}, {100, 40}, "corner at 800x600");
    ExpectBox(br->screen, {20, 5}, {760, 30}, "bar at 800x600");

    ui.SetScreenSize(1920, 1080); // scale 1.8 (height), canvas 1066.7 units wide
    ui.Layout(world);
    const float s = 1.8f;
    ExpectBox(cr->screen, {1920 - 110 * s, 1080 - 50 * s}, {100 * s, 40 * s}, "corner at 1920x1080");
    ExpectBox(br->screen, {20 * s, 5 * s}, {1920 - 40 * s, 30 * s}, "bar at 1920x1080");

    // Local position is the pivot relative to the parent's centre, whatever the anchors.
    const float halfWidth = 1920 / s / 2;
    EXPECT_NEAR(cr->LocalPosition().x, halfWidth - 10, 1e-3f);
    EXPECT_NEAR(cr->LocalPosition().y, 300 - 10, 1e-3f);
    cr->SetLocalPosition({0, 0});
    EXPECT_NEAR(cr->anchoredPosition.x, -halfWidth, 1e-3f);
    br->SetSize({100, 30});
    ui.Layout(world);
    EXPECT_NEAR(br->screen.size.x, 100 * s, 1e-3f) << "a stretched bar given a fixed size";
    ExpectBox(cr->screen, {960 - 100 * s, 540 - 40 * s}, {100 * s, 40 * s}, "corner moved to the centre");
}

TEST_F(UIScene, ChildrenFollowTheirParentsPivotAndScale) {
    GameObject& canvas = MakeCanvas();
    GameObject& root = MakeRect(canvas, "RootCross", {0, 0}, {0, 0});
    root.transform.SetLocalScale({2, 2, 2});
    GameObject& up = MakeRect(root, "CrossUp", {0, 15}, {2, 10}); // 15 above the centre
    ui.Layout(world);
    auto* r = up.GetComponent<UIRect>().Get();
    ExpectBox(r->box, {-1 + 400, 10 + 300}, {2, 10}, "in the parent's space");
    ExpectBox(r->screen, {400 - 2, 300 + 20}, {4, 20}, "doubled about the centre");
}

TEST_F(UIScene, HitTestingFollowsDrawOrder) {
    GameObject& back = MakeCanvas("Back");
    GameObject& front = MakeCanvas("Front");
    front.GetComponent<Canvas>()->sortOrder = 1;
    back.GetComponent<Canvas>()->sortOrder = 0;
    GameObject& a = MakeRect(back, "A", {0, 0}, {200, 200});
    a.AddComponent<UIPanel>();
    GameObject& b = MakeRect(back, "B", {50, 0}, {200, 200}); // later sibling: drawn over A
    b.AddComponent<UIPanel>();
    GameObject& child = MakeRect(a, "AChild", {-80, 0}, {20, 20}); // over its parent, under B
    child.AddComponent<UIPanel>();
    GameObject& glass = MakeRect(b, "Glass", {0, 0}, {400, 400}); // passes pointers through
    glass.AddComponent<UIImage>()->raycastTarget = false;
    GameObject& top = MakeRect(front, "Top", {-60, 0}, {40, 40}); // x 320..360, over A
    top.AddComponent<UIPanel>();
    world.RunFrame(0.02);

    struct Case {
        glm::vec2 at;
        const char* hit; // null: nothing
    };
    const Case cases[] = {
        {{340, 300}, "Top"}, {{315, 300}, "AChild"}, {{305, 300}, "A"},     {{420, 300}, "B"},
        {{520, 300}, "B"},   {{700, 550}, nullptr},  {{120, 300}, nullptr},
    };
    for (const Case& c : cases) {
        GameObject* h = ui.HitTest(c.at);
        EXPECT_EQ(h ? h->name : std::string("nothing"), c.hit ? c.hit : "nothing") << c.at.x << "," << c.at.y;
    }
    // With the front canvas sorted below, A is on top where they overlap.
    front.GetComponent<Canvas>()->sortOrder = -1;
    ui.Layout(world);
    EXPECT_EQ(ui.HitTest({340, 300})->name, "A");
    // Equal sort orders keep scene order: the later canvas is on top.
    front.GetComponent<Canvas>()->sortOrder = 0;
    ui.Layout(world);
    EXPECT_EQ(ui.HitTest({340, 300})->name, "Top");
    // Inactive objects and switched-off canvases are not hit.
    b.SetActive(false);
    ui.Layout(world);
    EXPECT_EQ(ui.HitTest({420, 300})->name, "A");
    back.GetComponent<Canvas>()->SetEnabled(false);
    ui.Layout(world);
    EXPECT_EQ(ui.HitTest({420, 300}), nullptr);
    EXPECT_EQ(ui.HitTest({340, 300})->name, "Top");
}

TEST_F(UIScene, ScrollListClipsAndScrolls) {
    GameObject& canvas = MakeCanvas();
    GameObject& list = MakeRect(canvas, "List", {0, 0}, {200, 100});
    auto* scroll = list.AddComponent<UIScrollList>();
    list.AddComponent<UIPanel>();
    GameObject& content = MakeRect(list, "Content", {0, 0}, {200, 300});
    auto* cr = content.GetComponent<UIRect>().Get();
    cr->anchorMin = cr->anchorMax = cr->pivot = {0.5f, 1.0f}; // hangs from the list's top
    scroll->content = Ref<GameObject>(&content);
    GameObject& item = MakeRect(content, "Item3", {0, -250}, {200, 40}); // far below the view
    auto* ir = item.GetComponent<UIRect>().Get();
    ir->anchorMin = ir->anchorMax = {0.5f, 1.0f};
    item.AddComponent<UIPanel>();
    ui.Layout(world);
    ASSERT_EQ(ui.HitTest({400, 100}), nullptr) << "outside the view, the item is clipped away";
    scroll->ScrollBy({0, 1000});
    EXPECT_FLOAT_EQ(scroll->scroll.y, 200.0f) << "kept in range: content 300 − view 100";
    ui.Layout(world);
    // The item's centre is 250 below the content top, which now sits 200 above the view's top (350).
    EXPECT_EQ(ui.HitTest({400, 350 + 200 - 250})->name, "Item3");
    script.SetMousePosition(400, 300);
    script.Scroll(2.0f); // wheel up 2 notches: 60 units back toward the top
    Frame();
    EXPECT_FLOAT_EQ(scroll->scroll.y, 140.0f);
}

TEST(TextLayout, WrapsAlignsAndSizesByMarkup) {
    RichStyle base;
    base.size = 20;
    // Without wrapping: one line per '\n'.
    TextLayout two = LayOutText("Ammo\n30", base, true, false, 1000, 1, TextAnchor::UpperLeft, {200, 100}, 1);
    ASSERT_EQ(two.lineWidths.size(), 2u);
    EXPECT_GT(two.lineWidths[0], two.lineWidths[1]);
    EXPECT_GT(two.pieces[1].topLeft.y, two.pieces[0].topLeft.y);
    // Wrapping at spaces keeps every line within the width (unless one word is wider).
    TextLayout wrapped = LayOutText("one two three four five six", base, true, true, 80, 1,
                                    TextAnchor::UpperLeft, {80, 300}, 1);
    EXPECT_GT(wrapped.lineWidths.size(), 2u);
    for (float w : wrapped.lineWidths)
        EXPECT_LE(w, 80.5f);
    // Right and centre alignment measure from the box's right edge and middle.
    TextLayout right = LayOutText("x", base, true, false, 0, 1, TextAnchor::UpperRight, {200, 50}, 1);
    EXPECT_NEAR(right.pieces[0].topLeft.x + right.pieces[0].width, 200.0f, 0.01f);
    TextLayout middle = LayOutText("x", base, true, false, 0, 1, TextAnchor::MiddleCenter, {200, 50}, 1);
    EXPECT_NEAR(middle.pieces[0].topLeft.x + middle.pieces[0].width * 0.5f, 100.0f, 0.01f);
    EXPECT_NEAR(middle.pieces[0].topLeft.y + middle.size.y * 0.5f, 25.0f, 0.6f);
    // Mixed sizes share one baseline; the canvas scale multiplies pixel sizes.
    TextLayout mixed =
        LayOutText("<size=8>30</size>/90", base, true, false, 0, 1, TextAnchor::UpperLeft, {200, 50}, 2);
    ASSERT_EQ(mixed.pieces.size(), 2u);
    EXPECT_FLOAT_EQ(mixed.pieces[0].size, 16.0f);
    EXPECT_FLOAT_EQ(mixed.pieces[1].size, 40.0f);
    EXPECT_FLOAT_EQ(mixed.pieces[0].baseline, mixed.pieces[1].baseline);
    EXPECT_GT(mixed.pieces[0].topLeft.y, mixed.pieces[1].topLeft.y);
}

TEST_F(UIScene, DrawingRecordsPanelsImagesAndText) {
    GameObject& canvas = MakeCanvas();
    GameObject& bar = MakeRect(canvas, "Health", {0, 0}, {200, 20});
    auto* img = bar.AddComponent<UIImage>();
    img->fillAmount = 0.25f;
    GameObject& hidden = MakeRect(canvas, "DamageReciver", {0, 0}, {800, 600});
    hidden.AddComponent<UIImage>()->opacity = -0.7f; // alpha − 1 below zero: not drawn
    GameObject& label = MakeRect(canvas, "Ammo", {0, 100}, {200, 40});
    label.AddComponent<UIText>()->text = "<b>30</b>/90";
    Frame();
    const Canvas2D& d = ui.Drawing();
    ASSERT_FALSE(d.Vertices().empty());
    // The bar's quad spans a quarter of its 200 pixels from its left edge (300).
    float minX = 1e9f, maxX = -1e9f;
    for (size_t i = 0; i < 6; ++i) {
        minX = std::min(minX, d.Vertices()[i].position.x);
        maxX = std::max(maxX, d.Vertices()[i].position.x);
    }
    EXPECT_NEAR(minX, 300.0f, 0.01f);
    EXPECT_NEAR(maxX, 350.0f, 0.01f);
    EXPECT_GT(d.Vertices().size(), 6u + 6u * 4) << "text glyphs follow the bar";
}

} // namespace
} // namespace dz
