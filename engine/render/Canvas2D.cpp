/*
 * Records triangles as one flat vertex list, cut into batches that share a clip and at most one
 * texture. Shapes and glyphs both get their space from Reserve, which either grows the last batch
 * or starts a new one, so the order of drawing is kept. Each draw reads the top of the clip stack,
 * which Begin fills and PopClip never empties. DrawText splits text into lines and passes them to
 * DrawLine, while Font does the measuring.
 */
#include "engine/render/Canvas2D.h"

#include <algorithm>
#include <cmath>

namespace dz {

Rect Rect::Intersect(const Rect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    // Rectangles that do not meet give a zero size, not a negative one: spans 0..10 and 20..30
    // yield x0 = 20, x1 = 10 and width 0.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

uint32_t PackColour(const glm::vec4& colour) {
    const auto channel = [](float v) {
        // Clamping would let NaN through to lround, which has no defined result for it. Infinities
        // of either sign also become 1.
        if (!std::isfinite(v)) {
            v = 1.0f;
        }
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    // Opaque red (1, 0, 0, 1) packs to 0xFF0000FF, so a shift by 24 gives the alpha that the draw
    // calls test.
    return channel(colour.r) | (channel(colour.g) << 8) | (channel(colour.b) << 16) |
           (channel(colour.a) << 24);
}

Canvas2D::Canvas2D() {
    vertices.reserve(6 * 1024);
    batches.reserve(64);
    clips.reserve(16);
    Begin(0, 0);
}

void Canvas2D::Begin(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    vertices.clear();
    batches.clear();
    clips.clear();
    clips.push_back(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
}

void Canvas2D::PushClip(const Rect& rect) {
    clips.push_back(clips.back().Intersect(rect));
}

void Canvas2D::PopClip() {
    // The bottom entry is the whole canvas and stays, so an unmatched pop does nothing and
    // clips.back() remains valid.
    if (clips.size() > 1) {
        clips.pop_back();
    }
}

// Appends room for count vertices under the current clip. The pointer holds only until the next
// Reserve, since the resize may move the storage, so callers fill it at once. Drawing a plain
// quad, image A, a plain quad and image B gives two batches: 18 vertices with A, then 6 with B
// starting at 18.
CanvasVertex* Canvas2D::Reserve(Texture* texture, uint32_t count) {
    const Rect& clip = clips.back();
    CanvasBatch* last = batches.empty() ? nullptr : &batches.back();
    const bool sameClip = last && last->clip.x == clip.x && last->clip.y == clip.y &&
                          last->clip.width == clip.width && last->clip.height == clip.height;
    // Untextured vertices join any batch; a textured one joins an untextured batch and takes it over.
    if (!last || !sameClip || (texture && last->texture && last->texture != texture)) {
        batches.push_back(CanvasBatch{texture, static_cast<uint32_t>(vertices.size()), 0, clip});
        last = &batches.back();
    } else if (texture && !last->texture) {
        last->texture = texture;
    }
    last->count += count;
    const size_t start = vertices.size();
    vertices.resize(start + count);
    return vertices.data() + start;
}

void Canvas2D::DrawRect(const Rect& rect, const glm::vec4& colour) {
    DrawImage(rect, nullptr, colour);
}

void Canvas2D::DrawImage(const Rect& rect, Texture* texture, const glm::vec4& tint, const Rect& uv) {
    const glm::vec2 corners[4] = {{rect.x, rect.y},
                                  {rect.x + rect.width, rect.y},
                                  {rect.x + rect.width, rect.y + rect.height},
                                  {rect.x, rect.y + rect.height}};
    const glm::vec2 uvs[4] = {
        {uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height}, {uv.x, uv.y + uv.height}};
    DrawQuad(corners, uvs, tint, texture);
}

void Canvas2D::DrawIndexed(const glm::vec2* corners, const glm::vec2* uvs, const int* order, uint32_t count,
                           const glm::vec4& colour, Texture* texture) {
    const uint32_t c = PackColour(colour);
    // Leaving before Reserve keeps invisible shapes from adding vertices or splitting batches.
    if ((c >> 24) == 0 || clips.back().width <= 0 || clips.back().height <= 0) {
        return;
    }
    CanvasVertex* v = Reserve(texture, count);
    for (uint32_t k = 0; k < count; ++k) {
        const int i = order[k];
        // The negative u marks the vertex as untextured, which is what lets it share a batch with
        // textured ones.
        v[k] = CanvasVertex{corners[i], texture ? uvs[i] : glm::vec2(-1.0f), c};
    }
}

void Canvas2D::DrawQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const glm::vec4& colour,
                        Texture* texture) {
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    DrawIndexed(corners, uvs, kOrder, 6, colour, texture);
}

void Canvas2D::DrawTriangle(const glm::vec2 corners[3], const glm::vec2 uvs[3], const glm::vec4& colour,
                            Texture* texture) {
    static constexpr int kOrder[3] = {0, 1, 2};
    DrawIndexed(corners, uvs, kOrder, 3, colour, texture);
}

void Canvas2D::DrawLine(const FontAtlas& atlas, uint32_t colour, glm::vec2 pen, std::string_view line) {
    Texture* texture = atlas.AtlasTexture().get();
    const float baseline = pen.y + atlas.Ascent();
    uint32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        const uint32_t cp = DecodeUtf8(line, i);
        // Zero means there is no left neighbour yet, so the first glyph of a line gets no kerning.
        if (previous != 0) {
            pen.x += atlas.Kerning(previous, cp);
        }
        previous = cp;
        const Glyph& g = atlas.Get(cp);
        if (g.x1 > g.x0) {
            // Whole-pixel placement keeps the glyphs as sharp as they were baked.
            const float x = std::round(pen.x), y = std::round(baseline);
            CanvasVertex* v = Reserve(texture, 6);
            const CanvasVertex a{{x + g.x0, y + g.y0}, {g.u0, g.v0}, colour};
            const CanvasVertex b{{x + g.x1, y + g.y0}, {g.u1, g.v0}, colour};
            const CanvasVertex c{{x + g.x1, y + g.y1}, {g.u1, g.v1}, colour};
            const CanvasVertex d{{x + g.x0, y + g.y1}, {g.u0, g.v1}, colour};
            v[0] = a;
            v[1] = b;
            v[2] = c;
            v[3] = a;
            v[4] = c;
            v[5] = d;
        }
        // Only the drawn position was rounded. The pen keeps its fraction, so rounding errors do
        // not add up along the line, and glyphs without a quad, such as the space, still move it.
        pen.x += g.advance;
    }
}

glm::vec2 Canvas2D::DrawText(const Font& font, float size, const glm::vec4& colour, glm::vec2 topLeft,
                             std::string_view text, TextAlign align) {
    const uint32_t c = PackColour(colour);
    const FontAtlas& atlas = font.Atlas(size);
    const float widest = align == TextAlign::Left ? 0.0f : font.Measure(text, size).x;
    glm::vec2 pen = topLeft;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        float lineWidth = 0;
        if (align != TextAlign::Left) {
            lineWidth = font.Measure(line, size).x;
        }
        // With a widest line of 100 pixels, a line of 60 starts at 20 when centred and at 40 when
        // aligned right.
        const float offset = align == TextAlign::Centre  ? (widest - lineWidth) * 0.5f
                             : align == TextAlign::Right ? widest - lineWidth
                                                         : 0.0f;
        // Fully transparent text is skipped here but still moves the pen, so the returned position
        // does not depend on the colour.
        if ((c >> 24) != 0) {
            DrawLine(atlas, c, {pen.x + offset, pen.y}, line);
        }
        if (end == std::string_view::npos) {
            // Left-aligned text measures just its last line, here. For two lines from (10, 5) with
            // a line height of 16, the result is x = 10 plus the second line's width and y = 21.
            pen.x = topLeft.x + offset + (align == TextAlign::Left ? font.Measure(line, size).x : lineWidth);
            return pen;
        }
        pen.y += atlas.LineHeight();
        start = end + 1;
    }
}

glm::vec2 Canvas2D::MeasureText(const Font& font, float size, std::string_view text) const {
    return font.Measure(text, size);
}

} // namespace dz
