/*
 * Turns a texture name into a 256 x 256 RGBA texture, read from a raw pixel file if one of the
 * right length is there and painted on the CPU otherwise. A painter hands Paint a lambda that
 * gives the colour of one pixel from its position and fixed seeds, and Paint gathers the results
 * in an Image. The kEntries table ties names to painters; both lookups and the list of names go
 * through it. No pixels are kept between calls, so asking for the same name again reads or paints
 * it again.
 */
#include "engine/render/TextureGen.h"

#include "engine/core/Log.h"
#include "engine/math/Noise.h"
#include "engine/scene/DataPaths.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace dz {

namespace {

// The painters' literal spacings (32, 64, 128 pixels) are written for this size and divide it
// evenly. Changing it also makes files written at the old size fail the length check in
// GenerateTexture.
constexpr int kSize = 256; // every texture tiles over 256 pixels
constexpr float kTau = 6.28318530718f;

float Rand(int x, int y, uint32_t seed) {
    return LatticeValue(x, y, seed);
}

// Value noise over a lattice of `period` cells across the texture, so it tiles.
float Noise(float u, float v, int period, uint32_t seed) {
    // The scale and the wrap period must be the same number for u = 0 and u = 1 to meet: with
    // period 8, u = 0.5 is cell 4 and u = 1 is cell 8, which wraps to cell 0.
    return ValueNoise(u * static_cast<float>(period), v * static_cast<float>(period), seed, period);
}

// Octaves of noise from `period` cells up, each twice as fine and half as strong; 0..1.
float Fbm(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling keeps the period a whole number, so each octave wraps at the edges too: period
        // 8 with 5 octaves runs 8, 16, 32, 64, 128. The seed moves with the octave so the finer
        // layers are not shrunken copies of the first.
        sum += amp * Noise(u, v, period << o, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5f;
    }
    // A weighted average, so more octaves add detail without widening the range: three octaves sum
    // to at most 1.75 and are divided by 1.75. Needs at least one octave, or this is 0 / 0.
    return sum / norm;
}

// Rows of 4-byte pixels, 262144 bytes in all, the same layout as the files GenerateTexture reads.
// Set does not check x and y; they must lie in 0..kSize-1.
struct Image {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize * 4);
    void Set(int x, int y, glm::vec3 c, float a = 1.0f) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
        // Painters may overshoot 1, and without the clamp the narrowing to a byte would wrap: 1.02
        // becomes 260, which would be stored as 4, nearly black.
        c = glm::clamp(c, 0.0f, 1.0f);
        p[0] = static_cast<uint8_t>(std::lround(c.r * 255.0f));
        p[1] = static_cast<uint8_t>(std::lround(c.g * 255.0f));
        p[2] = static_cast<uint8_t>(std::lround(c.b * 255.0f));
        p[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    }
};

template <class F> Image Paint(F&& f) {
    Image img;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Sampled at pixel centres, so u runs from 0.5/256 to 255.5/256 and the first and last
            // columns are one pixel step apart when the texture repeats.
            const float u = (static_cast<float>(x) + 0.5f) / kSize,
                        v = (static_cast<float>(y) + 0.5f) / kSize;
            // Opaque unless the painter writes its last argument, as Clouds does. The painter is
            // called in a statement of its own so that a is read only after it has been written.
            float a = 1.0f;
            const glm::vec3 c = f(x, y, u, v, a);
            img.Set(x, y, c, a);
        }
    }
    return img;
}

// Eases from 0 at e0 to 1 at e1, flat at both ends and beyond them: Smooth(0.45, 0.75, 0.6) has t
// = 0.5 and gives 0.5, while t = 0.25 gives about 0.16. The two edges must differ.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Image Grass() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float patch = Fbm(u, v, 4, 3, 11);
        const float detail = Fbm(u, v, 16, 4, 12);
        const glm::vec3 lush(0.30f, 0.44f, 0.18f), dry(0.46f, 0.48f, 0.25f);
        glm::vec3 c = glm::mix(lush, dry, Smooth(0.45f, 0.75f, patch)) * (0.72f + 0.5f * detail);
        const float blade = Rand(x, y, 13);
        c *= 0.9f + 0.2f * blade;
        return c;
    });
}

Image Dirt() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 8, 5, 21);
        glm::vec3 c = glm::vec3(0.44f, 0.34f, 0.24f) * (0.7f + 0.55f * n);
        const float pebble = Noise(u, v, 64, 22);
        if (pebble > 0.82f) {
            // The blend starts from 0 at the threshold, so pebbles have no hard rim, and reaches
            // only 0.72 at noise 1, so some dirt colour always shows through.
            c = glm::mix(c, glm::vec3(0.6f, 0.55f, 0.48f), (pebble - 0.82f) * 4.0f);
        }
        return c * (0.94f + 0.12f * Rand(x, y, 23));
    });
}

Image Rock() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 6, 6, 31);
        // Folds the noise so that it peaks at 1 where the value crosses 0.5, which traces thin
        // winding lines. The cracks start where the noise is within 0.05 of 0.5 and are darkest
        // within 0.01 of it.
        const float ridge = 1.0f - std::abs(2.0f * Fbm(u, v, 4, 4, 32) - 1.0f);
        glm::vec3 c = glm::vec3(0.52f, 0.5f, 0.47f) * (0.6f + 0.7f * n);
        c *= 1.0f - 0.45f * Smooth(0.9f, 0.98f, ridge); // cracks
        c = glm::mix(c, glm::vec3(0.42f, 0.45f, 0.34f), 0.25f * Smooth(0.6f, 0.8f, Fbm(u, v, 4, 2, 33)));
        return c * (0.95f + 0.1f * Rand(x, y, 34));
    });
}

Image Sand() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 8, 4, 41);
        // Twelve whole waves over v, so the ripples join at the edge; the noise shifts their phase
        // by up to 6 radians, which bends the lines.
        const float ripple = std::sin(v * kTau * 12.0f + n * 6.0f) * 0.04f;
        const glm::vec3 c = glm::vec3(0.78f, 0.7f, 0.52f) * (0.88f + 0.16f * n + ripple);
        return c * (0.95f + 0.1f * Rand(x, y, 42));
    });
}

Image Asphalt() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float patch = Fbm(u, v, 4, 3, 51);
        const float grit = Rand(x, y, 52);
        // Subtracting 0.5 lets the noise both lighten and darken, so 0.30 stays the middle grey.
        float g = 0.30f + 0.07f * (patch - 0.5f) + 0.09f * (grit - 0.5f);
        if (grit > 0.97f) {
            g += 0.12f; // light stones in the mix
        }
        return glm::vec3(g, g, g * 1.04f);
    });
}

Image Concrete() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 8, 4, 61);
        float g = 0.82f + 0.12f * (n - 0.5f) + 0.06f * (Rand(x, y, 62) - 0.5f);
        // Two joints per tile, at rows 0-1 and 128-129, so the spacing stays even across the
        // repeat.
        if (y % 128 < 2) {
            g *= 0.82f; // formwork joints
        }
        if (Noise(u, v, 32, 63) > 0.85f) {
            g *= 0.9f; // pores
        }
        return glm::vec3(g, g * 0.99f, g * 0.96f);
    });
}

Image Brick() {
    // 8 courses of 4 bricks; every other course shifted by half a brick.
    return Paint([](int x, int y, float u, float v, float&) {
        const int course = y / 32;
        // The wrap lets a brick cut by the right edge go on at the left with the same index, and
        // so the same tone. In course 1, x = 240 gives shifted 16 and x = 0 gives 32, both brick
        // 0.
        const int shifted = (x + (course % 2) * 32) % kSize;
        const int brick = shifted / 64;
        const bool mortar = (y % 32) < 3 || (shifted % 64) < 3;
        const float grain = Fbm(u, v, 32, 3, 71);
        if (mortar) {
            const float g = 0.88f + 0.08f * grain;
            return glm::vec3(g, g, g * 0.97f);
        }
        // Keyed by brick and course instead of by pixel, so a whole brick shares one tone and
        // tint; the separate seeds let the two vary independently.
        const float tone = 0.72f + 0.22f * Rand(brick, course, 72);
        const float hue = Rand(brick, course, 73) - 0.5f;
        glm::vec3 c = glm::vec3(tone + 0.05f * hue, tone * 0.92f, tone * 0.86f - 0.04f * hue);
        c *= 0.88f + 0.2f * grain;
        return c * (0.95f + 0.1f * Rand(x, y, 74));
    });
}

Image Plaster() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 8, 5, 81);
        const float stain = Smooth(0.55f, 0.8f, Fbm(u, v, 2, 3, 82));
        float g = 0.9f + 0.1f * (n - 0.5f) + 0.05f * (Rand(x, y, 83) - 0.5f);
        g *= 1.0f - 0.12f * stain;
        return glm::vec3(g, g * 0.98f, g * 0.94f);
    });
}

Image Planks() {
    // Four boards across v, grain along u.
    return Paint([](int x, int y, float u, float v, float&) {
        const int board = y / 64;
        const float tone = 0.78f + 0.18f * Rand(board, 0, 91);
        // A seed for each board breaks the grain from one board to the next. The jump falls at the
        // board's first row, under the dark gap drawn below.
        const float warp = Fbm(u, v, 4, 3, 92 + static_cast<uint32_t>(board));
        const float grain = 0.5f + 0.5f * std::sin((v * 48.0f + warp * 3.0f) * kTau);
        float g = tone * (0.86f + 0.12f * grain) * (0.94f + 0.1f * Fbm(u, v, 32, 2, 93));
        if (y % 64 < 2) {
            g *= 0.45f; // the gap between boards
        }
        const float knot = Noise(u, v, 16, 94 + static_cast<uint32_t>(board));
        if (knot > 0.9f) {
            g *= 0.8f;
        }
        (void)x;
        return glm::vec3(g, g * 0.93f, g * 0.86f);
    });
}

Image Corrugated() {
    // Ridges along v, 16 across the texture; rust where the noise is high.
    return Paint([](int x, int y, float u, float v, float&) {
        const float ridge = std::sin(u * kTau * 16.0f);
        float g = 0.8f + 0.17f * ridge;
        const float rust = Smooth(0.62f, 0.8f, Fbm(u, v, 4, 4, 101));
        glm::vec3 c(g, g, g);
        // The rust colour is shaded by the same ridge value, so the corrugation still reads
        // through it, and the 0.6 keeps some bare metal in the mix.
        c = glm::mix(c, glm::vec3(0.62f, 0.42f, 0.3f) * (0.8f + 0.2f * ridge), rust * 0.6f);
        return c * (0.96f + 0.08f * Rand(x, y, 102));
    });
}

Image PaintedMetal() {
    return Paint([](int x, int y, float u, float v, float&) {
        float g = 0.88f + 0.06f * (Fbm(u, v, 8, 3, 111) - 0.5f);
        // scratches: short light strokes along u
        if (Noise(u, v * 0.125f, 64, 112) > 0.88f && Rand(x / 6, y, 113) > 0.6f) {
            g += 0.08f;
        }
        const float wear = Smooth(0.7f, 0.85f, Fbm(u, v, 4, 3, 114));
        return glm::mix(glm::vec3(g), glm::vec3(0.55f, 0.5f, 0.46f), wear * 0.5f);
    });
}

Image Camo() {
    // Woodland: four colours from two noise fields, and the cloth's weave.
    return Paint([](int x, int y, float u, float v, float&) {
        const float a = Fbm(u, v, 4, 4, 121), b = Fbm(u, v, 6, 4, 122);
        // The base colour, overwritten by the tests below in order: brown wins where green also
        // applies (a = 0.6, b = 0.6). The last test's limits lie under both of the others, so the
        // near-black replaces only olive.
        glm::vec3 c(0.5f, 0.5f, 0.34f); // light olive
        if (a > 0.52f)
            c = glm::vec3(0.27f, 0.35f, 0.19f); // green
        if (b > 0.58f)
            c = glm::vec3(0.37f, 0.28f, 0.18f); // brown
        if (a < 0.36f && b < 0.45f)
            c = glm::vec3(0.13f, 0.13f, 0.11f);
        const float weave = ((x + y) % 4 < 2) ? 1.03f : 0.97f;
        return c * weave;
    });
}

Image Sandbag() {
    return Paint([](int x, int y, float u, float v, float&) {
        // A wave is 4 pixels long, so at pixel centres each sine is about +0.71 or -0.71 and the
        // product is +0.5 or -0.5: a checker of 2 x 2 pixel blocks, 0.03 lighter or darker.
        const float weave = std::sin(u * kTau * 64.0f) * std::sin(v * kTau * 64.0f);
        const float g = 0.86f + 0.06f * weave + 0.1f * (Fbm(u, v, 8, 3, 131) - 0.5f);
        return glm::vec3(g, g * 0.95f, g * 0.82f) * (0.96f + 0.08f * Rand(x, y, 132));
    });
}

Image Leaves() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float n = Fbm(u, v, 8, 4, 141);
        const float clump = Noise(u, v, 32, 142);
        glm::vec3 c = glm::vec3(0.22f, 0.36f, 0.14f) * (0.55f + 0.7f * n);
        if (clump > 0.75f) {
            c = glm::mix(c, glm::vec3(0.42f, 0.54f, 0.22f), (clump - 0.75f) * 3.0f);
        }
        return c * (0.9f + 0.2f * Rand(x, y, 143));
    });
}

Image Bark() {
    return Paint([](int x, int y, float u, float v, float&) {
        const float streak = Fbm(u * 0.25f, v, 32, 3, 151);
        const float n = Fbm(u, v, 8, 3, 152);
        glm::vec3 c = glm::vec3(0.36f, 0.27f, 0.19f) * (0.6f + 0.6f * streak) * (0.85f + 0.3f * n);
        (void)x;
        (void)y;
        return c;
    });
}

Image Clouds() {
    // White, with the cover in the alpha: soft-edged clumps over clear sky.
    return Paint([](int, int, float u, float v, float& a) {
        const float n = Fbm(u, v, 4, 5, 161);
        // Clear up to noise 0.48, half covered at 0.6 and solid from 0.72. The colour stays near
        // white where alpha is 0, so filtering across a cloud's edge brings in no dark fringe.
        a = Smooth(0.48f, 0.72f, n);
        const float shade = 0.82f + 0.18f * Smooth(0.5f, 0.9f, n);
        return glm::vec3(shade, shade, shade * 1.02f);
    });
}

using Maker = Image (*)();
struct Entry {
    const char* name;
    Maker make;
};
// To add a texture, write its painter and add a row here. The name is matched exactly, case
// included, and is also the file's name before .rgba; the row order is the order
// GeneratedTextureNames reports.
constexpr Entry kEntries[] = {
    {"grass", Grass},
    {"dirt", Dirt},
    {"rock", Rock},
    {"sand", Sand},
    {"asphalt", Asphalt},
    {"concrete", Concrete},
    {"brick", Brick},
    {"plaster", Plaster},
    {"planks", Planks},
    {"corrugated", Corrugated},
    {"painted_metal", PaintedMetal},
    {"camo", Camo},
    {"sandbag", Sandbag},
    {"leaves", Leaves},
    {"bark", Bark},
    {"clouds", Clouds},
};

std::array<const char*, std::size(kEntries)> MakeNames() {
    std::array<const char*, std::size(kEntries)> names{};
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        names[i] = kEntries[i].name;
    }
    return names;
}

} // namespace

int GeneratedTextureSize() {
    return kSize;
}

// Paints every time and never looks at the files, so it can be used to produce them.
std::vector<uint8_t> MakeTexturePixels(const std::string& name) {
    for (const Entry& e : kEntries) {
        if (name == e.name) {
            return e.make().pixels;
        }
    }
    return {};
}

std::shared_ptr<Texture> GenerateTexture(const std::string& name, const std::string& folder) {
    const auto known = std::find_if(std::begin(kEntries), std::end(kEntries),
                                    [&](const Entry& e) { return name == e.name; });
    // Checked before the path is built, so an unknown name never reaches the disk.
    if (known == std::end(kEntries)) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(kSize) * kSize * 4;
    std::vector<uint8_t> pixels;
    const std::string path = folder + "/" + name + ".rgba";
    // A file that cannot be opened is passed over without a warning, since painting is the normal
    // fallback.
    if (std::ifstream in{path, std::ios::binary}) {
        pixels.resize(bytes);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(bytes));
        // The count catches a file that is too short, and the peek one that is too long, as a full
        // read stops at the last wanted byte without noticing more. Only the length is tested, not
        // the content.
        if (in.gcount() != static_cast<std::streamsize>(bytes) ||
            in.peek() != std::char_traits<char>::eof()) {
            Log::Warning("render: texture file '" + path + "' is not " + std::to_string(kSize) + "x" +
                         std::to_string(kSize) + " RGBA; texture '" + name + "' is made here instead");
            pixels.clear();
        }
    }
    // Empty means either no file or a rejected one; both end up at the painter found above.
    if (pixels.empty()) {
        pixels = known->make().pixels;
    }
    // The cloud cover is seen through the sky's flat layer, where a mip level would have to be
    // found per pixel: bilinear alone is much cheaper there and looks the same.
    const bool mipmaps = name != "clouds";
    return Texture::FromPixels(kSize, kSize, TextureFormat::Rgba8, std::move(pixels), true, mipmaps);
}

std::shared_ptr<Texture> GenerateTexture(const std::string& name) {
    return GenerateTexture(name, GeneratedRoot() + "/textures");
}

std::span<const char* const> GeneratedTextureNames() {
    // Static because the returned span only points at the array, which must outlive the call; it
    // is filled once, on first use.
    static const auto names = MakeNames();
    return names;
}

} // namespace dz
