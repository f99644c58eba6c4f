#pragma once
// TrueType fonts through stb_truetype: glyphs of one font baked into an atlas texture per pixel
// size on first use. Sizes are rounded to whole pixels so text is sharp and layouts repeat.

#include "engine/render/Texture.h"

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// Reads one UTF-8 code point at text[i] and moves i past it; malformed bytes read as U+FFFD.
uint32_t DecodeUtf8(std::string_view text, size_t& i);

struct Glyph {
    // Quad corners relative to the pen on the baseline, in pixels, y down.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
};

// The baked glyphs of one font at one pixel size.
class FontAtlas {
public:
    int PixelSize() const { return pixelSize; }
    float Ascent() const { return ascent; }   // baseline below the line top, pixels
    float Descent() const { return descent; } // below the baseline, positive, pixels
    float LineHeight() const { return lineHeight; }
    // Glyphs outside the baked ranges read as '?'.
    const Glyph& Get(uint32_t codepoint) const;
    float Kerning(uint32_t left, uint32_t right) const;
    const std::shared_ptr<Texture>& AtlasTexture() const { return texture; }

private:
    friend class Font;
    int pixelSize = 0;
    float ascent = 0, descent = 0, lineHeight = 0;
    float kernScale = 0;
    const void* fontInfo = nullptr;
    std::vector<Glyph> glyphs; // in the order of the baked ranges
    std::shared_ptr<Texture> texture;
};

class Font {
public:
    // Returns null and logs the path when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path);
    // DejaVu Sans (and Bold) from fonts-dejavu-core; loaded once and shared.
    static std::shared_ptr<Font> Default();
    static std::shared_ptr<Font> DefaultBold();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return path; }
    // The atlas for a size (rounded, clamped to 4..256 pixels), baked on first use.
    const FontAtlas& Atlas(float size) const;

    float LineHeight(float size) const { return Atlas(size).LineHeight(); }
    float Ascent(float size) const { return Atlas(size).Ascent(); }
    float Advance(uint32_t codepoint, float size) const { return Atlas(size).Get(codepoint).advance; }
    // Width of the widest line and height of all lines ('\n' breaks lines), pixels.
    glm::vec2 Measure(std::string_view text, float size) const;

private:
    Font() = default;
    std::string path;
    std::vector<uint8_t> data;
    struct Info;
    std::unique_ptr<Info> info;
    mutable std::mutex mutex;
    mutable std::map<int, std::unique_ptr<FontAtlas>> atlases;
};

} // namespace dz
