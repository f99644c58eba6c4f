/*
 * Looks a baked mesh up by the hash of its inputs and bakes only when no usable file is found. The
 * hash gives the file name and is also stored in the header, so a file is tied to its inputs
 * twice. Reading goes from the file to memory, through the header and checksum checks, and only
 * then into the caller's buffer. A fresh bake is written back under the same path, which also
 * replaces a damaged file. The writer and the reader must agree on the header's layout and on the
 * checksum function.
 */
#include "engine/nav/NavMeshCache.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dz {
namespace {

// Layout: magic, the input hash, the payload's size and its checksum, then the payload. "DZNM"
// files (no checksum) are an older layout and bake again.
constexpr char kMagic[4] = {'D', 'Z', 'N', '2'};

// The hash is padded to 16 hex digits, so names have a fixed length: 0x2a becomes
// 000000000000002a.nav. That is 20 characters and a terminator, well inside the buffer.
std::string PathFor(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.nav", static_cast<unsigned long long>(hash));
    return CacheFolder() + "/navmesh/" + name;
}

} // namespace

// A variable set to an empty string counts as unset and falls through to the next. The first is
// used as it stands, while the others get a dropzone folder appended. With none set, the path is
// relative to the working directory.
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

// Changing this function makes the files already stored fail their check, so they are baked again.
uint64_t NavPayloadChecksum(const uint8_t* data, size_t size) {
    // FNV-1a over 64 bits: any changed byte changes it; a damaged file is what it guards
    // against, not a forged one.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

NavCacheRead ReadNavCacheBytes(const uint8_t* bytes, size_t length, uint64_t hash,
                               std::vector<uint8_t>& data) {
    data.clear();
    // 28 bytes: the magic at 0, the hash at 4, the size at 12, the checksum at 20. The numbers are
    // copied in the machine's own byte order.
    constexpr size_t kHeader = 4 + 3 * sizeof(uint64_t);
    if (length < kHeader || std::memcmp(bytes, kMagic, 4) != 0)
        return NavCacheRead::Damaged;
    uint64_t storedHash = 0, size = 0, checksum = 0;
    std::memcpy(&storedHash, bytes + 4, 8);
    std::memcpy(&size, bytes + 12, 8);
    std::memcpy(&checksum, bytes + 20, 8);
    if (storedHash != hash)
        return NavCacheRead::Damaged;
    // The length is at least kHeader here, so the subtraction cannot wrap. A 128-byte file must
    // state a size of exactly 100; a cut-off or extended file fails here.
    if (size == 0 || size != length - kHeader)
        return NavCacheRead::Damaged;
    // Detour trusts every offset in its tiles: nothing reaches it before the payload checks out.
    if (NavPayloadChecksum(bytes + kHeader, size) != checksum)
        return NavCacheRead::Damaged;
    data.assign(bytes + kHeader, bytes + length);
    return NavCacheRead::Ok;
}

NavCacheRead ReadCachedNavMesh(uint64_t hash, std::vector<uint8_t>& data) {
    data.clear();
    std::error_code ec;
    const std::string path = PathFor(hash);
    // Something other than a regular file in this place, such as a folder, is Damaged; nothing at
    // all is Missing, which BakeOrLoadCached passes over without a warning.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::filesystem::exists(path, ec) ? NavCacheRead::Damaged : NavCacheRead::Missing;
    const auto length = std::filesystem::file_size(path, ec);
    // The 2 GiB limit is checked before the buffer is allocated from the file's length.
    if (ec || length > (1ull << 31))
        return NavCacheRead::Damaged;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size()))
        return NavCacheRead::Damaged;
    return ReadNavCacheBytes(bytes.data(), bytes.size(), hash, data);
}

bool WriteCachedNavMesh(uint64_t hash, const std::vector<uint8_t>& data) {
    const std::string path = PathFor(hash);
    std::error_code ec;
    // A failure here is not tested, since opening the file below then fails too.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Write beside it and rename, so a crash never leaves a torn file under the real name.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        const uint64_t size = data.size();
        const uint64_t checksum = NavPayloadChecksum(data.data(), data.size());
        out.write(kMagic, 4);
        out.write(reinterpret_cast<const char*>(&hash), sizeof hash);
        out.write(reinterpret_cast<const char*>(&size), sizeof size);
        out.write(reinterpret_cast<const char*>(&checksum), sizeof checksum);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            return false;
        }
    }
    // The block above has closed the stream by now, so its buffered bytes are handed over before
    // the file takes its real name.
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

NavBakeOutcome BakeOrLoadCached(const NavBuildInput& input, const NavBuildSettings& settings) {
    NavBakeOutcome out;
    out.hash = HashNavInput(input, settings);
    const NavCacheRead read = ReadCachedNavMesh(out.hash, out.data);
    if (read == NavCacheRead::Ok) {
        out.fromCache = true;
        return out;
    }
    if (read == NavCacheRead::Damaged)
        Log::Warning("navigation: the cached mesh " + PathFor(out.hash) +
                     " is damaged or of an older layout; baking it again");
    NavBuildResult built = BuildNavMeshData(input, settings);
    // A failed bake stores nothing, so the next load tries again.
    if (!built.error.empty()) {
        out.error = std::move(built.error);
        return out;
    }
    out.data = std::move(built.data);
    // A failed write is not an error for the caller: the baked data is still returned.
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
