/*
 * Keeps texture pixels in memory and turns them into OpenGL textures on demand, so a texture can
 * be created or refilled before any upload happens. GpuHandle uploads when the pixels are dirty or
 * the context has changed since the last upload. Destroyed objects only queue their GL names, and
 * FlushDeletes later frees them. A generation number ties each name to the context that made it,
 * so BeginGeneration must come before uploads whose names are to be freed this way.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <mutex>

namespace dz {

namespace gpu {
namespace {
struct PendingBuffers {
    unsigned vao, vbo, ibo;
};
struct State {
    std::mutex mutex;
    unsigned generation = 0;
    bool live = false;
    std::vector<unsigned> textures;
    std::vector<PendingBuffers> buffers;
};
State& Get() {
    static State state;
    return state;
}
} // namespace

namespace {
unsigned uploads = 0; // from the render thread only
} // namespace

unsigned Uploads() {
    return uploads;
}

void CountUpload() {
    ++uploads;
}

// Zero stands for no live context: the counter starts at 0 and BeginGeneration raises it before
// setting live, so the first context is 1.
unsigned CurrentGeneration() {
    State& s = Get();
    return s.live ? s.generation : 0;
}

void BeginGeneration() {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    ++s.generation;
    s.live = true;
    // Names still queued belong to the former context; deleting them in the new one could hit
    // unrelated objects that were given the same numbers.
    s.textures.clear();
    s.buffers.clear();
}

void EndGeneration() {
    // Must run before live is cleared, since FlushDeletes does nothing afterwards, and before the
    // lock below, since it takes the same non-recursive mutex.
    FlushDeletes();
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.live = false;
}

void DeleteTextureLater(unsigned handle, unsigned generation) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    // A name from an earlier generation is dropped, not queued: with generation 2 live, handle 5
    // from generation 1 may now name another texture.
    if (handle != 0 && s.live && generation == s.generation) {
        s.textures.push_back(handle);
    }
}

void DeleteBuffersLater(unsigned vao, unsigned vbo, unsigned ibo, unsigned generation) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    if (vao != 0 && s.live && generation == s.generation) {
        s.buffers.push_back({vao, vbo, ibo});
    }
}

// Makes GL calls, so it must run on the thread where the context is current.
void FlushDeletes() {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    if (!s.live) {
        return;
    }
    if (!s.textures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(s.textures.size()), s.textures.data());
        s.textures.clear();
    }
    for (const PendingBuffers& b : s.buffers) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    s.buffers.clear();
}
} // namespace gpu

namespace {
size_t BytesPerPixel(TextureFormat format) {
    return format == TextureFormat::Rgba8 ? 4 : 1;
}
} // namespace

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, TextureFormat format,
                                             std::vector<uint8_t> pixels, bool smooth, bool mipmaps) {
    // The product is taken in size_t so large sizes do not overflow int. A 2x2 Rgba8 image needs
    // exactly 16 bytes, a one-channel one 4.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format)) {
        Log::Error("render: texture pixels do not match " + std::to_string(width) + "x" +
                   std::to_string(height));
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->width = width;
    t->height = height;
    t->format = format;
    t->smooth = smooth;
    t->mipmaps = mipmaps;
    t->pixels = std::move(pixels);
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb return four channels whatever the file holds, so the size below
    // uses 4 and not the channels value.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("render: texture '" + path + "' not loaded (" + stbi_failure_reason() +
                   "), using magenta");
        std::vector<uint8_t> magenta = {255, 0, 255, 255, 255, 0, 255, 255,
                                        255, 0, 255, 255, 255, 0, 255, 255};
        auto t = FromPixels(2, 2, TextureFormat::Rgba8, std::move(magenta), false, false);
        t->name = path;
        return t;
    }
    std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    auto t = FromPixels(w, h, TextureFormat::Rgba8, std::move(pixels));
    t->name = path;
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white =
        FromPixels(1, 1, TextureFormat::Rgba8, {255, 255, 255, 255}, false, false);
    return white;
}

// Makes no GL call itself, so the last reference may go away on a thread without the context.
Texture::~Texture() {
    gpu::DeleteTextureLater(handle, handleGeneration);
}

// The format stays as it was, and a refused call leaves the old pixels in place. The upload waits
// for the next GpuHandle call.
bool Texture::SetPixels(int newWidth, int newHeight, std::vector<uint8_t> newPixels) {
    if (newWidth <= 0 || newHeight <= 0 ||
        newPixels.size() !=
            static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * BytesPerPixel(format)) {
        Log::Error("render: texture '" + name + "' new pixels do not match their size");
        return false;
    }
    width = newWidth;
    height = newHeight;
    pixels = std::move(newPixels);
    dirty = true;
    return true;
}

unsigned Texture::GpuHandle() {
    const unsigned generation = gpu::CurrentGeneration();
    if (handle != 0 && handleGeneration != generation) {
        handle = 0; // made in a context that is gone; the pixels were kept for this
        allocated = glm::ivec2(0);
        dirty = true;
    }
    if (!dirty) {
        return handle;
    }
    if (handle == 0) {
        allocated = glm::ivec2(0);
        glGenTextures(1, &handle);
        handleGeneration = generation;
    }
    glBindTexture(GL_TEXTURE_2D, handle);
    gpu::CountUpload();
    // Rows are tightly packed. With the default alignment of 4, a one-channel row 3 pixels wide
    // would be read as 4 bytes, skewing the picture and running past the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Mipmaps are made only for smooth textures; they also rule out the shortcut below, because
    // the smaller levels must be rebuilt from the new pixels.
    const bool mips = mipmaps && smooth;
    if (allocated == glm::ivec2(width, height) && !mips && format == TextureFormat::Rgba8) {
        // New pixels of the same size (a video's frames): written into the storage it has, which
        // costs the driver a copy instead of a new image and its state.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        dirty = false;
        return handle;
    }
    allocated = glm::ivec2(width, height);
    if (format == TextureFormat::Rgba8) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        // One-channel textures sample as white with the stored value as alpha, so a byte of 255
        // reads as (1, 1, 1, 1) and 0 as (1, 1, 1, 0); the vertex colour then tints them.
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    if (mips) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Has to be set even without mipmaps: GL's default minifying filter expects a full mipmap
    // chain, and the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? GL_LINEAR_MIPMAP_LINEAR : (smooth ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirty = false;
    return handle;
}

} // namespace dz
