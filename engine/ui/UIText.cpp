/*
 * Turns a string, with optional markup, into positioned pieces of one style each, in pixels with Y
 * down. LayOutText gathers characters into words, places them on lines, then merges, measures and
 * aligns each line, and last shifts the whole block vertically. Measuring goes through small
 * helpers that fall back to fixed proportions of the pixel size when there is no font.
 * UIText::Layout wraps this with a one-entry cache keyed by the inputs of the last call.
 */
#include "engine/ui/UIText.h"

#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

// The static pointers own the fonts for the rest of the run, so the raw pointer returned stays
// valid. Bold text falls back to the regular face when there is no bold one.
const Font* FontFor(bool bold) {
    static const std::shared_ptr<Font> regular = Font::Default();
    static const std::shared_ptr<Font> heavy = Font::DefaultBold();
    return bold && heavy ? heavy.get() : regular.get();
}

// Without a font installed the text still lays out, at a rough average advance.
float Width(std::string_view s, float px, bool bold) {
    if (s.empty())
        return 0.0f;
    if (const Font* f = FontFor(bold))
        return f->Measure(s, px).x;
    // Ten bytes at 20 px come to 0.55 * 20 * 10 = 110 px.
    return 0.55f * px * static_cast<float>(s.size());
}

float LineHeightOf(float px, bool bold) {
    const Font* f = FontFor(bold);
    return f ? f->LineHeight(px) : 1.2f * px;
}

float AscentOf(float px, bool bold) {
    const Font* f = FontFor(bold);
    return f ? f->Ascent(px) : 0.9f * px;
}

// A stretch of text from one run; `run` indexes the parsed runs, where its style is found.
struct Fragment {
    int run;
    std::string text;
};

struct Line {
    std::vector<Fragment> fragments;
    float width = 0;
};

} // namespace

TextLayout LayOutText(std::string_view text, const RichStyle& base, bool markup, bool wrap, float wrapWidth,
                      float lineSpacing, TextAnchor alignment, glm::vec2 boxSize, float ppu) {
    TextLayout out;
    if (!std::isfinite(ppu) || ppu <= 0)
        ppu = 1.0f;
    if (!std::isfinite(lineSpacing) || lineSpacing <= 0)
        lineSpacing = 1.0f;
    const std::vector<RichRun> runs = ParseRichText(text, base, markup);
    auto px = [&](int run) { return runs[run].style.size * ppu; };

    // Words (runs of non-spaces, possibly in several styles), the spaces before them, and breaks.
    std::vector<Line> lines(1);
    // The word and the spaces before it wait here until placeWord knows which line they belong to.
    std::vector<Fragment> word, spaces;
    float wordWidth = 0, spaceWidth = 0;
    auto widthOf = [&](const std::vector<Fragment>& fs) {
        float w = 0;
        for (const Fragment& f : fs)
            w += Width(f.text, px(f.run), runs[f.run].style.bold);
        return w;
    };
    // Starts a new fragment when the run changes, so a word that changes style halfway still wraps
    // as one word.
    auto append = [](std::vector<Fragment>& to, int run, char c) {
        if (to.empty() || to.back().run != run)
            to.push_back({run, {}});
        to.back().text.push_back(c);
    };
    auto placeWord = [&] {
        if (word.empty() && spaces.empty())
            return;
        Line& line = lines.back();
        wordWidth = widthOf(word);
        spaceWidth = widthOf(spaces);
        // The first word of a line is not wrapped even if it is too wide, and trailing spaces
        // alone never break a line. With 80 px used, a 5 px space, a 20 px word and a wrap width
        // of 100, the sum of 105 starts a new line.
        if (wrap && !line.fragments.empty() && !word.empty() &&
            line.width + spaceWidth + wordWidth > wrapWidth + 0.01f) {
            lines.push_back({});
            // The spaces at a break are dropped, so the new line starts with the word itself.
            spaces.clear();
            spaceWidth = 0;
        }
        Line& target = lines.back();
        for (auto* part : {&spaces, &word})
            for (Fragment& f : *part)
                target.fragments.push_back(std::move(f));
        target.width += spaceWidth + wordWidth;
        word.clear();
        spaces.clear();
    };
    for (int r = 0; r < static_cast<int>(runs.size()); ++r)
        for (char c : runs[r].text) {
            if (c == '\n') {
                placeWord();
                // A line is added even when nothing follows, so a closing '\n' leaves an empty
                // line that still takes up height.
                lines.push_back({});
            } else if (c == ' ' || c == '\t') {
                if (!word.empty())
                    placeWord();
                append(spaces, r, ' ');
            } else if (c != '\r') {
                append(word, r, c);
            }
        }
    placeWord();

    // Pieces: neighbouring fragments of one style on one line.
    float y = 0;
    const float baseLine = LineHeightOf(base.size * ppu, base.bold) * lineSpacing;
    // The enum runs in rows of three: MiddleRight is 5, so 5 % 3 = 2 means right and 5 / 3 = 1
    // means middle.
    int hAlign = static_cast<int>(alignment) % 3, vAlign = static_cast<int>(alignment) / 3;
    size_t firstPiece = 0;
    for (Line& line : lines) {
        std::vector<Fragment> merged;
        for (Fragment& f : line.fragments) {
            if (!merged.empty() && runs[merged.back().run].style == runs[f.run].style)
                merged.back().text += f.text;
            else
                merged.push_back(std::move(f));
        }
        float height = 0, ascent = 0;
        for (const Fragment& f : merged) {
            // Line spacing scales the height but not the ascent, so the extra room falls below the
            // text.
            height = std::max(height, LineHeightOf(px(f.run), runs[f.run].style.bold) * lineSpacing);
            ascent = std::max(ascent, AscentOf(px(f.run), runs[f.run].style.bold));
        }
        // An empty line has no fragment to measure and takes the base style's height.
        if (merged.empty())
            height = baseLine;
        float width = 0;
        for (const Fragment& f : merged)
            width += Width(f.text, px(f.run), runs[f.run].style.bold);
        float x = hAlign == 0 ? 0.0f : hAlign == 1 ? (boxSize.x - width) * 0.5f : boxSize.x - width;
        for (Fragment& f : merged) {
            const RichStyle& st = runs[f.run].style;
            TextLayout::Piece p;
            p.size = px(f.run);
            p.width = Width(f.text, p.size, st.bold);
            p.baseline = y + ascent;
            // Pieces of different size share a baseline: with ascents of 18 and 9 on the first
            // line, the baseline is at 18 and the tops are at 0 and 9.
            p.topLeft = {x, p.baseline - AscentOf(p.size, st.bold)};
            p.colour = st.colour;
            p.bold = st.bold;
            p.text = std::move(f.text);
            x += p.width;
            out.pieces.push_back(std::move(p));
        }
        out.lineWidths.push_back(width);
        out.size.x = std::max(out.size.x, width);
        y += height;
    }
    out.size.y = y;
    // Text taller than the box gives a negative shift, so centred text sticks out equally at both
    // ends.
    float shift = vAlign == 0 ? 0.0f : vAlign == 1 ? (boxSize.y - y) * 0.5f : boxSize.y - y;
    for (size_t i = firstPiece; i < out.pieces.size(); ++i) {
        out.pieces[i].topLeft.y += shift;
        out.pieces[i].baseline += shift;
    }
    return out;
}

// The reference points at the cache, so the next call with other inputs overwrites what it shows.
const TextLayout& UIText::Layout(glm::vec2 boxSize, float ppu) const {
    const Key& k = cachedFor;
    if (k.text == text && k.box == boxSize && k.ppu == ppu && k.fontSize == fontSize &&
        k.alignment == alignment && k.bold == bold && k.richText == richText && k.wrap == wrap &&
        k.lineSpacing == lineSpacing && k.colour == DrawColour())
        return cached;
    cachedFor = Key{text, boxSize, ppu, fontSize, alignment, bold, richText, wrap, lineSpacing, DrawColour()};
    RichStyle base;
    base.size = static_cast<float>(fontSize > 0 ? fontSize : 14);
    // Opacity is applied when drawn, to markup colours as well as the text's own.
    base.colour = DrawColour();
    base.colour.a = 1.0f;
    base.bold = bold;
    cached = LayOutText(text, base, richText, wrap, boxSize.x, lineSpacing, alignment, boxSize, ppu);
    return cached;
}

void UIText::Reflect(TypeBuilder<UIText>& t) {
    DZ_FIELDS(t, color, raycastTarget, text, fontSize, alignment, bold, richText, wrap, lineSpacing);
}

} // namespace dz
