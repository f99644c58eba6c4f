#pragma once
// A 2D texture. Its pixels live on the CPU until the renderer first draws with it, so textures can
// be made and held by scene data in a run with no graphics context at all.

#include <cstdint>
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace dz {

enum class TextureFormat : uint8_t {
    Rgba8,  // 4 bytes a pixel
    Alpha8, // 1 byte a pixel, read in shaders as white with that alpha (glyph atlases, masks)
};

class Texture {
public:
    // Pixels in rows from the top. Returns null if the sizes do not match the data.
    static std::shared_ptr<Texture> FromPixels(int width, int height, TextureFormat format,
                                               std::vector<uint8_t> pixels, bool smooth = true,
                                               bool mipmaps = true);
    // PNG, JPEG, TGA, BMP through stb_image. On failure logs the path and returns a 2×2 magenta
    // texture, so a missing file shows up on screen instead of crashing.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // One shared opaque white pixel; untextured draws sample it.
    static const std::shared_ptr<Texture>& White();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    TextureFormat Format() const { return format; }
    const std::string& Name() const { return name; }

    // Clamped at the edges instead of repeating (maps laid once over a surface, like weights).
    void SetClampToEdge(bool on) {
        clamp = on;
        dirty = true;
        allocated = glm::ivec2(0); // the image is made again, with its new state
    }

    // Replaces the pixels (same size rules as FromPixels); the GPU copy is refreshed on next use.
    bool SetPixels(int newWidth, int newHeight, std::vector<uint8_t> newPixels);
    // The pixels to write in place (same size and format, rows from the top); the GPU copy is
    // refreshed on next use. For pictures that change every frame, like a video's, at no
    // allocation.
    std::vector<uint8_t>& EditPixels() {
        dirty = true;
        return pixels;
    }

    // Renderer side: the GL texture name, uploading first if needed. Needs a current context.
    unsigned GpuHandle();

private:
    Texture() = default;

    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::Rgba8;
    bool smooth = true;
    bool mipmaps = true;
    bool clamp = false;
    bool dirty = true;
    unsigned handle = 0;
    unsigned handleGeneration = 0;
    glm::ivec2 allocated{0}; // the GPU image's size (0: none yet)
    std::vector<uint8_t> pixels;
    std::string name;
};

// GL objects that outlive the context they were made in must not be deleted into another one.
// Every renderer context gets a generation number; resources remember theirs and are deleted
// only while it is current.
namespace gpu {
unsigned CurrentGeneration();
void BeginGeneration(); // a new context became current for rendering
void EndGeneration();   // that context is about to go; nothing made in it is valid anymore
void DeleteTextureLater(unsigned handle, unsigned generation);
void DeleteBuffersLater(unsigned vao, unsigned vbo, unsigned ibo, unsigned generation);
void FlushDeletes(); // called by the renderer each frame with its context current
// Meshes and textures copied to the GPU so far (a scene made ready at its load copies none in
// its first frame).
unsigned Uploads();
void CountUpload();
} // namespace gpu

} // namespace dz
