/*
 * Writes an RGBA8 pixel buffer to a PNG file through stb_image_write, after checking that the
 * buffer holds enough bytes.
 */
#include "engine/render/Image.h"

#include "engine/core/Log.h"

#include <stb_image_write.h>

namespace dz {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Both sides widen to size_t before multiplying, as width * height * 4 could overflow an int.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("render: no pixels to write to '" + path + "'");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("render: could not write '" + path + "'");
        return false;
    }
    return true;
}

} // namespace dz
