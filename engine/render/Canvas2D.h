#pragma once
// Immediate 2D drawing in screen pixels (origin top left, y down) for the interface: coloured and
// textured quads with clipping, and text. The canvas only records vertices; the renderer draws
// them over the frame after every camera. It needs no graphics context, so interface layout and
// text measuring work in a headless run too.
//
// Textures handed to a canvas must stay alive until the frame has been rendered.

#include "engine/render/Font.h"
#include "engine/render/Texture.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dz {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // pixels, origin top left
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Rect Intersect(const Rect& o) const;
};

struct CanvasVertex {
    glm::vec2 position; // pixels
    glm::vec2 uv;       // u < 0 means untextured: the vertex colour alone
    uint32_t colour;    // RGBA8, red in the lowest byte
};

struct CanvasBatch {
    Texture* texture = nullptr; // null: untextured only
    uint32_t first = 0;         // first vertex (triangles, 3 vertices each)
    uint32_t count = 0;
    Rect clip; // pixels; the whole canvas when nothing is clipped
};

enum class TextAlign { Left, Centre, Right };

class Canvas2D {
public:
    Canvas2D();

    // Starts a new frame of drawing for a target of that size in pixels; drops the last frame's.
    void Begin(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    // Clips everything drawn until the matching PopClip to the rectangle (intersected with the
    // clip already in force).
    void PushClip(const Rect& rect);
    void PopClip();
    const Rect& CurrentClip() const { return clips.back(); }

    void DrawRect(const Rect& rect, const glm::vec4& colour);
    // Draws a texture (or the tint alone when texture is null) into rect; uv selects a part of it
    // in texture coordinates (0..1, v down), e.g. to fill a bar partially.
    void DrawImage(const Rect& rect, Texture* texture, const glm::vec4& tint,
                   const Rect& uv = Rect{0, 0, 1, 1});
    // Any four corners (clockwise from top left) with their uvs: rotated images, radial fills.
    void DrawQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const glm::vec4& colour,
                  Texture* texture);
    void DrawTriangle(const glm::vec2 corners[3], const glm::vec2 uvs[3], const glm::vec4& colour,
                      Texture* texture);

    // Draws one run of text with its first line's top-left corner at topLeft; '\n' breaks lines,
    // each line aligned within the widest one. Returns the pen position after the last glyph
    // (on the last line's top), so styled runs can be chained.
    glm::vec2 DrawText(const Font& font, float size, const glm::vec4& colour, glm::vec2 topLeft,
                       std::string_view text, TextAlign align = TextAlign::Left);
    // Width of the widest line and height of all lines, pixels.
    glm::vec2 MeasureText(const Font& font, float size, std::string_view text) const;

    std::span<const CanvasVertex> Vertices() const { return vertices; }
    std::span<const CanvasBatch> Batches() const { return batches; }

private:
    CanvasVertex* Reserve(Texture* texture, uint32_t count);
    void DrawIndexed(const glm::vec2* corners, const glm::vec2* uvs, const int* order, uint32_t count,
                     const glm::vec4& colour, Texture* texture);
    void DrawLine(const FontAtlas& atlas, uint32_t colour, glm::vec2 pen, std::string_view line);

    int width = 0;
    int height = 0;
    std::vector<Rect> clips;
    std::vector<CanvasVertex> vertices;
    std::vector<CanvasBatch> batches;
};

uint32_t PackColour(const glm::vec4& colour);

} // namespace dz
