/*
 * Checks 2D drawing from the bottom up: text decoding and font measuring, then the clip stack,
 * vertices and batches that a canvas records, and last the pixels a renderer makes of them. The
 * first three tests look only at returned values and run without the offscreen fixture. The pixel
 * test fills a canvas after Begin and hands it to RenderFrame with a render list that has no
 * meshes and a black sky, so whatever lights up comes from the canvas.
 */
#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/Log.h"
#include "engine/render/Canvas2D.h"

namespace dz::test {
namespace {

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    // A bad byte costs one U+FFFD and decoding resumes at the next byte: in E2 28 A1 the lead byte
    // is replaced, 28 still reads as '(' and the stray A1 is replaced too. The last text is split
    // in two literals because "\xFFa" would be read as one hex escape.
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},            // é
        {"\xE2\x80\xA6", {0x2026}},      // …
        {"\xF0\x9F\x98\x80", {0x1F600}}, // four bytes
        {"\xC3", {0xFFFD}},              // cut short
        {"\xE2\x28\xA1", {0xFFFD, 0x28, 0xFFFD}},
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no step of its own: DecodeUtf8 takes i by reference and must move it past
        // what it read, even for a malformed byte, or the loop would not end.
        for (size_t i = 0; i < c.text.size();) {
            got.push_back(DecodeUtf8(c.text, i));
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(Font, MeasuresLinesAndRoundsSizes) {
    auto font = Font::Default();
    ASSERT_NE(font, nullptr);
    const glm::vec2 one = font->Measure("Hello", 20);
    EXPECT_GT(one.x, 30);
    EXPECT_LT(one.x, 70);
    EXPECT_EQ(one.y, font->LineHeight(20));
    const glm::vec2 two = font->Measure("Hello\nHi", 20);
    EXPECT_EQ(two.x, one.x); // the widest line
    EXPECT_EQ(two.y, 2 * font->LineHeight(20));
    EXPECT_EQ(font->Measure("", 20).x, 0);
    // Twice the size need not give exactly twice the width, so the bound is 1.8 times.
    EXPECT_GT(font->Measure("Hello", 40).x, one.x * 1.8f);
    EXPECT_EQ(&font->Atlas(20.3f), &font->Atlas(20)); // one atlas per whole pixel size
    // Unknown glyphs fall back to '?' rather than vanishing.
    EXPECT_EQ(font->Measure("\xE4\xB8\x80", 20).x, font->Measure("?", 20).x);
    LogCapture capture;
    EXPECT_EQ(Font::Load("/nonexistent.ttf"), nullptr);
    EXPECT_TRUE(capture.Contains("/nonexistent.ttf"));
}

TEST(Canvas, ClipsNestAndBatchesMergeUntexturedQuads) {
    Canvas2D canvas;
    canvas.Begin(200, 100);
    canvas.PushClip({10, 10, 100, 50});
    // Nested clips intersect: x 10..110 with 50..150 leaves 50..110, which is 60 wide, and y
    // 10..60 with 0..100 leaves 10..60, which is 50 high.
    canvas.PushClip({50, 0, 100, 100});
    EXPECT_EQ(canvas.CurrentClip().x, 50);
    EXPECT_EQ(canvas.CurrentClip().width, 60);
    EXPECT_EQ(canvas.CurrentClip().height, 50);
    canvas.PopClip();
    canvas.PopClip();
    canvas.PopClip(); // one too many is harmless
    EXPECT_EQ(canvas.CurrentClip().width, 200);

    auto font = Font::Default();
    canvas.DrawRect({0, 0, 10, 10}, {1, 0, 0, 1});
    canvas.DrawText(*font, 16, {1, 1, 1, 1}, {0, 0}, "ab");
    canvas.DrawRect({0, 0, 10, 10}, {0, 1, 0, 1});
    EXPECT_EQ(canvas.Batches().size(), 1u); // plain rects share the glyph batch
    canvas.DrawRect({0, 0, 10, 10}, {0, 0, 0, 0});
    // Four quads of six vertices so far: two rects and one quad for each letter of "ab".
    EXPECT_EQ(canvas.Vertices().size(), 6u * 4u); // a fully transparent rect draws nothing
    canvas.PushClip({0, 0, 5, 5});
    canvas.DrawRect({0, 0, 10, 10}, {0, 1, 0, 1});
    EXPECT_EQ(canvas.Batches().size(), 2u); // a new clip starts a batch
    canvas.Begin(200, 100);
    EXPECT_TRUE(canvas.Vertices().empty());
}

using CanvasPixels = OffscreenRenderTest;

TEST_F(CanvasPixels, TextAndRectsLandWhereMeasured) {
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 0});
    CameraView cam;
    auto font = Font::Default();
    Canvas2D canvas;
    canvas.Begin(kWidth, kHeight);
    const glm::vec2 origin(20, 30);
    const glm::vec2 size = canvas.MeasureText(*font, 24, "HUD 42");
    canvas.DrawText(*font, 24, {1, 1, 1, 1}, origin, "HUD 42");
    canvas.DrawRect({100, 90, 20, 10}, {1, 0, 0, 0.5f});
    RenderFrame(list, std::span(&cam, 1), &canvas);

    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        // Stops at column 95 so that the red rect, which starts at x = 100, is not counted as
        // text. The box checked below is one pixel wider on each side, to allow for soft glyph
        // edges.
        for (int x = 0; x < 95; ++x) {
            const bool lit = At(x, y).r > 0.5f;
            const bool within = x >= origin.x - 1 && x <= origin.x + size.x + 1 && y >= origin.y - 1 &&
                                y <= origin.y + size.y + 1;
            (within ? inside : outside) += lit ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 60) << "text pixels inside its measured box";
    EXPECT_EQ(outside, 0) << "text pixels outside its measured box";
    EXPECT_TRUE(Near(At(110, 95), {0.5f, 0, 0, 1}, 0.02f)); // half-opaque red over black
    EXPECT_TRUE(Near(At(99, 95), {0, 0, 0, 1}, 0.01f));

    // Clipped: only the part inside the clip shows.
    canvas.Begin(kWidth, kHeight);
    canvas.PushClip({0, 0, 50, 50});
    // The rect covers 40..80 on both axes and the clip ends at 50, so (45, 45) is drawn and (55,
    // 55) stays black.
    canvas.DrawRect({40, 40, 40, 40}, {0, 1, 0, 1});
    canvas.PopClip();
    RenderFrame(list, std::span(&cam, 1), &canvas);
    EXPECT_TRUE(Near(At(45, 45), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(55, 55), {0, 0, 0, 1}));

    // A textured image, tinted: a 2×1 texture stretched over 40 pixels, nearest sampling.
    auto tex =
        Texture::FromPixels(2, 1, TextureFormat::Rgba8, {255, 0, 0, 255, 0, 0, 255, 255}, false, false);
    ASSERT_NE(tex, nullptr);
    canvas.Begin(kWidth, kHeight);
    // Each texel covers 20 of the 40 columns, so x = 5 falls in the red one and x = 35 in the blue
    // one; the white tint leaves both unchanged.
    canvas.DrawImage({0, 0, 40, 20}, tex.get(), {1, 1, 1, 1});
    RenderFrame(list, std::span(&cam, 1), &canvas);
    EXPECT_TRUE(Near(At(5, 10), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(35, 10), {0, 0, 1, 1}));
}

} // namespace
} // namespace dz::test
