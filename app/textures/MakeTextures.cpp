// dropzone-textures FOLDER: writes the game's own textures (engine/render/TextureGen.h) into
// FOLDER as NAME.rgba, raw RGBA8 rows, so the game reads them at load instead of making them.
// Each is written aside and moved into place, so a broken run never leaves half a file.
#include "engine/render/TextureGen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dropzone-textures FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const char* name : dz::GeneratedTextureNames()) {
        const std::vector<uint8_t> pixels = dz::MakeTexturePixels(name);
        const fs::path part = folder / (std::string(name) + ".part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(pixels.data()),
                      static_cast<std::streamsize>(pixels.size()));
            if (!out) {
                std::fprintf(stderr, "dropzone-textures: cannot write %s\n", part.c_str());
                return 1;
            }
        }
        fs::rename(part, folder / (std::string(name) + ".rgba"), ec);
        if (ec) {
            std::fprintf(stderr, "dropzone-textures: cannot move %s into place: %s\n", part.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
