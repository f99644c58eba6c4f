#pragma once
// Interface text: alignment, size, colour, line breaks ('\n' and word wrap) and the inline markup
// of RichText.h. Layout is plain data, so it can be checked without drawing.

#include "engine/ui/RichText.h"
#include "engine/ui/UIGraphics.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace dz {

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Laid-out text in pixels, relative to the top-left of its rectangle, Y down.
struct TextLayout {
    struct Piece {
        std::string text;     // one style, one line
        glm::vec2 topLeft{0}; // of the piece's own line box at its size
        float baseline = 0;   // y of the line's baseline
        float width = 0;
        float size = 0; // pixels
        Color colour;
        bool bold = false;
    };
    std::vector<Piece> pieces;
    std::vector<float> lineWidths;
    glm::vec2 size{0.0f}; // of the whole block
};

class UIText : public UIGraphic {
public:
    std::string text;
    int fontSize = 14; // canvas units; ≤ 0 → 14
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool richText = true; // read <size>, <color>, <b> markup
    bool wrap = true;     // break lines that are wider than the rectangle at spaces
    float lineSpacing = 1.0f;

    UIText() { raycastTarget = false; }

    // Lays the text out in a box of `boxSize` pixels at `pixelsPerUnit` (the canvas scale). The
    // result is kept until the text, its style or the box change, so a steady HUD costs nothing.
    const TextLayout& Layout(glm::vec2 boxSize, float pixelsPerUnit) const;

    static void Reflect(TypeBuilder<UIText>& t);

private:
    struct Key {
        std::string text;
        glm::vec2 box{-1.0f};
        float ppu = 0;
        int fontSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool bold = false, richText = false, wrap = false;
        float lineSpacing = 0;
        Color colour;
    };
    mutable Key cachedFor;
    mutable TextLayout cached;
};

// The same for any text and style; the fonts are DejaVu Sans and its bold face.
TextLayout LayOutText(std::string_view text, const RichStyle& base, bool markup, bool wrap, float wrapWidth,
                      float lineSpacing, TextAnchor alignment, glm::vec2 boxSize, float pixelsPerUnit);

} // namespace dz
