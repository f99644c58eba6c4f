/*
 * Loads TrueType fonts through stb_truetype, bakes their glyphs into one alpha texture per pixel
 * size, and measures text. Load keeps the file's bytes in the Font because the parsed info points
 * into them. Atlas bakes a size on first request and returns the cached result afterwards. The
 * order of kRanges decides where each glyph is stored, so GlyphIndex and Atlas must walk it alike.
 * DecodeUtf8 supplies code points to Measure here and to the canvas when it draws.
 */
#include "engine/render/Font.h"

#include "engine/core/Log.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace dz {

namespace {
struct Range {
    uint32_t first;
    uint32_t count;
};
// Latin text, and the typographic marks and arrows HUD and menu texts use.
constexpr std::array<Range, 5> kRanges = {{
    {32, 95},     // ASCII
    {160, 96},    // Latin-1
    {0x2010, 24}, // dashes, quotes, bullet, ellipsis
    {0x20AC, 1},  // euro sign
    {0x2190, 4},  // arrows
}};

// Maps a code point to its place in the glyph array by adding up the sizes of the ranges before
// it. 'A' (65) gives 33, 0xE9 gives 95 + 73 = 168, and a code point outside the ranges gives -1.
int GlyphIndex(uint32_t cp) {
    int base = 0;
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp < r.first + r.count) {
            return base + static_cast<int>(cp - r.first);
        }
        base += static_cast<int>(r.count);
    }
    return -1;
}

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
} // namespace

// Reads one code point at i, which must be inside the text, and moves i on by at least one byte,
// so loops over damaged text still end. The bytes E2 82 AC build up as 0x02, 0x82, 0x20AC and move
// i by 3.
uint32_t DecodeUtf8(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up the rest as a single replacement
    // character.
    if (i + static_cast<size_t>(extra) >= text.size()) {
        i = text.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops at the offending byte instead of skipping it, so C3 41 reads as 0xFFFD and
            // then 'A'.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

struct Font::Info {
    stbtt_fontinfo font;
};

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("render: font '" + path + "' not found");
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::shared_ptr<Font> font(new Font());
    font->path = path;
    // Moved before the parse, since stb_truetype stores a pointer to the bytes and copies nothing.
    // The buffer must not change or move while the font is in use.
    font->data = std::move(bytes);
    font->info = std::make_unique<Info>();
    if (font->data.empty() || !stbtt_InitFont(&font->info->font, font->data.data(),
                                              stbtt_GetFontOffsetForIndex(font->data.data(), 0))) {
        Log::Error("render: font '" + path + "' is not a TrueType font");
        return nullptr;
    }
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Tried once per run: a failed load is remembered as null, and later calls return that null
    // without trying again.
    static const std::shared_ptr<Font> font = Load(kDejaVu);
    return font;
}

std::shared_ptr<Font> Font::DefaultBold() {
    static const std::shared_ptr<Font> font = Load(kDejaVuBold);
    return font ? font : Default();
}

// Defined here, where Info is a complete type and can be destroyed.
Font::~Font() = default;

const FontAtlas& Font::Atlas(float size) const {
    // Sizes that round to the same pixel share an atlas: 15.6 and 16.4 both use 16. A size that is
    // not finite also gives 16.
    const int px = std::clamp(std::isfinite(size) ? static_cast<int>(std::lround(size)) : 16, 4, 256);
    // Held during the baking too, so two threads asking for a new size do not both build it.
    std::lock_guard lock(mutex);
    auto found = atlases.find(px);
    if (found != atlases.end()) {
        return *found->second;
    }
    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixelSize = px;
    // Kerning reads through this pointer later, so an atlas must not outlive its font.
    atlas->fontInfo = &info->font;
    const float scale = stbtt_ScaleForPixelHeight(&info->font, static_cast<float>(px));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info->font, &ascent, &descent, &gap);
    atlas->ascent = std::ceil(static_cast<float>(ascent) * scale);
    // The font gives the descent as a negative number below the baseline; it is stored as a
    // positive one.
    atlas->descent = std::ceil(static_cast<float>(-descent) * scale);
    atlas->lineHeight = std::ceil(static_cast<float>(ascent - descent + gap) * scale);
    atlas->kernScale = scale;

    int total = 0;
    for (const Range& r : kRanges) {
        total += static_cast<int>(r.count);
    }
    std::vector<stbtt_packedchar> packed(static_cast<size_t>(total));
    std::vector<stbtt_pack_range> ranges;
    int offset = 0;
    for (const Range& r : kRanges) {
        stbtt_pack_range pr{};
        pr.font_size = static_cast<float>(px);
        pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
        pr.num_chars = static_cast<int>(r.count);
        // The packer writes its results through these pointers, so packed gets its full size
        // beforehand and must not grow.
        pr.chardata_for_range = packed.data() + offset;
        offset += static_cast<int>(r.count);
        ranges.push_back(pr);
    }
    int side = 128;
    std::vector<uint8_t> pixels;
    for (;; side *= 2) {
        // Each try starts from an empty bitmap, as a failed one may leave glyphs behind. The side
        // doubles from 128 until everything fits, and the try at 4096 is kept whatever its result.
        pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), side, side, 0, 1, nullptr)) {
            break;
        }
        const int ok =
            stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) {
            break;
        }
    }
    atlas->glyphs.resize(static_cast<size_t>(total));
    const float inv = 1.0f / static_cast<float>(side);
    for (size_t k = 0; k < packed.size(); ++k) {
        const stbtt_packedchar& p = packed[k];
        Glyph& g = atlas->glyphs[k];
        // Offsets from the pen on the baseline, with y down, so the top of a letter usually has a
        // negative y0.
        g.x0 = p.xoff;
        g.y0 = p.yoff;
        g.x1 = p.xoff2;
        g.y1 = p.yoff2;
        g.u0 = static_cast<float>(p.x0) * inv;
        g.v0 = static_cast<float>(p.y0) * inv;
        g.u1 = static_cast<float>(p.x1) * inv;
        g.v1 = static_cast<float>(p.y1) * inv;
        g.advance = p.xadvance;
    }
    atlas->texture = Texture::FromPixels(side, side, TextureFormat::Alpha8, std::move(pixels), true, false);
    // Taken before the move empties the pointer. The atlas itself stays where it is on the heap,
    // so the reference remains valid as more sizes are added.
    const FontAtlas& result = *atlas;
    atlases.emplace(px, std::move(atlas));
    return result;
}

const Glyph& FontAtlas::Get(uint32_t codepoint) const {
    int index = GlyphIndex(codepoint);
    if (index < 0) {
        // '?' lies in the ASCII range at index 31, so the lookup always succeeds. 0xFFFD is in no
        // range, so damaged text shows as question marks.
        index = GlyphIndex('?');
    }
    return glyphs[static_cast<size_t>(index)];
}

float FontAtlas::Kerning(uint32_t left, uint32_t right) const {
    const auto* font = static_cast<const stbtt_fontinfo*>(fontInfo);
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(font, static_cast<int>(left), static_cast<int>(right))) *
           kernScale;
}

// Adds up kerning and advances just as Canvas2D::DrawLine does, and the two must stay in step for
// alignment to be right. Empty text is 0 wide and one line high, and a trailing line break adds a
// further line.
glm::vec2 Font::Measure(std::string_view text, float size) const {
    const FontAtlas& atlas = Atlas(size);
    float widest = 0, width = 0;
    int lines = 1;
    uint32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = DecodeUtf8(text, i);
        if (cp == '\n') {
            widest = std::max(widest, width);
            width = 0;
            // Kerning must not reach across a line break.
            previous = 0;
            ++lines;
            continue;
        }
        if (previous != 0) {
            width += atlas.Kerning(previous, cp);
        }
        width += atlas.Get(cp).advance;
        previous = cp;
    }
    widest = std::max(widest, width);
    return {widest, static_cast<float>(lines) * atlas.LineHeight()};
}

} // namespace dz
