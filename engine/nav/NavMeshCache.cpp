#include "engine/nav/NavMeshCache.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dz {
namespace {

constexpr char kMagic[4] = {'D', 'Z', 'N', 'M'};

std::string PathFor(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.nav", static_cast<unsigned long long>(hash));
    return CacheFolder() + "/navmesh/" + name;
}

} // namespace

std::string CacheFolder() {
    if (const char* d = std::getenv("DROPZONE_CACHE_DIR"); d && *d) {
        return d;
    }
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) {
        return std::string(x) + "/dropzone";
    }
    if (const char* h = std::getenv("HOME"); h && *h) {
        return std::string(h) + "/.cache/dropzone";
    }
    return ".cache/dropzone";
}

bool ReadCachedNavMesh(uint64_t hash, std::vector<uint8_t>& data) {
    std::ifstream in(PathFor(hash), std::ios::binary);
    if (!in) {
        return false;
    }
    char magic[4];
    uint64_t storedHash = 0;
    uint64_t size = 0;
    in.read(magic, 4);
    in.read(reinterpret_cast<char*>(&storedHash), sizeof storedHash);
    in.read(reinterpret_cast<char*>(&size), sizeof size);
    if (!in || std::memcmp(magic, kMagic, 4) != 0 || storedHash != hash || size == 0 || size > (1ull << 31)) {
        return false;
    }
    data.resize(size);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
        data.clear();
        return false;
    }
    return true;
}

bool WriteCachedNavMesh(uint64_t hash, const std::vector<uint8_t>& data) {
    const std::string path = PathFor(hash);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Write beside it and rename, so a crash never leaves a torn file under the real name.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        const uint64_t size = data.size();
        out.write(kMagic, 4);
        out.write(reinterpret_cast<const char*>(&hash), sizeof hash);
        out.write(reinterpret_cast<const char*>(&size), sizeof size);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

NavBakeOutcome BakeOrLoadCached(const NavBuildInput& input, const NavBuildSettings& settings) {
    NavBakeOutcome out;
    out.hash = HashNavInput(input, settings);
    if (ReadCachedNavMesh(out.hash, out.data)) {
        out.fromCache = true;
        return out;
    }
    NavBuildResult built = BuildNavMeshData(input, settings);
    if (!built.error.empty()) {
        out.error = std::move(built.error);
        return out;
    }
    out.data = std::move(built.data);
    if (!WriteCachedNavMesh(out.hash, out.data)) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Warning("navigation: cannot write the mesh cache under " + CacheFolder() +
                         "; levels will bake at every load");
        }
    }
    return out;
}

} // namespace dz
