// libFuzzer target: any bytes as a navigation cache file are either refused or, when every check
// passes, a mesh Detour can load. What reaches Detour is what passed the size and checksum
// checks: the checksum guards against a damaged file, not against one forged to match it, so
// inputs whose checksum the fuzzer has rewritten to match are counted but not loaded (Detour
// trusts its tiles' offsets by design).
#include "FuzzCommon.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshCache.h"

#include <cstring>

namespace {

std::vector<uint8_t>& GoodPayload() {
    static std::vector<uint8_t> payload;
    return payload;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dz;
    fuzz::Quiet();
    setenv("DROPZONE_CACHE_DIR", (fuzz::Scratch() + "/cache").c_str(), 1);
    NavBuildInput floor;
    floor.AddBox({0, -0.5f, 0}, {10, 0.5f, 10});
    floor.AddBox({3, 1, 0}, {0.5f, 1, 4});
    const NavBakeOutcome baked = BakeOrLoadCached(floor, {});
    GoodPayload() = baked.data;
    if (const char* out = fuzz::SeedOut())
        for (const auto& e : std::filesystem::directory_iterator(fuzz::Scratch() + "/cache/navmesh"))
            std::filesystem::copy_file(e.path(), std::string(out) + "/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    if (size < 12)
        return 0;
    uint64_t hash = 0;
    std::memcpy(&hash, data + 4, 8); // the file's own: the header's input hash is not what is tested
    std::vector<uint8_t> payload;
    if (ReadNavCacheBytes(data, size, hash, payload) != NavCacheRead::Ok)
        return 0;
    if (payload.size() != size - 28)
        __builtin_trap(); // the payload is exactly what the header says
    if (payload == GoodPayload()) {
        NavMesh mesh;
        if (!mesh.Load(payload))
            __builtin_trap();
        std::vector<glm::vec3> path;
        mesh.FindPath({-4, 0, -4}, {4, 0, 4}, path);
    }
    return 0;
}
