#pragma once
// Baked navigation meshes kept in the user's cache folder under the hash of what they were baked
// from, so a level loads its mesh without a bake until its geometry or settings change.
//
// Folder: $DROPZONE_CACHE_DIR, else $XDG_CACHE_HOME/dropzone, else ~/.cache/dropzone; the
// meshes live in its navmesh/ sub-folder.

#include "engine/nav/NavMeshBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dz {

std::string CacheFolder();

struct NavBakeOutcome {
    std::vector<uint8_t> data; // Detour tile data; empty on error
    std::string error;
    bool fromCache = false;
    uint64_t hash = 0;
};

// The cached mesh for these inputs, else a fresh bake that is then stored (a folder that cannot
// be written only costs the next load a bake, logged once as a warning).
NavBakeOutcome BakeOrLoadCached(const NavBuildInput& input, const NavBuildSettings& settings);

// A cache file is used only when its header names these inputs and its payload matches the
// checksum stored with it; anything else is Damaged and baked again.
enum class NavCacheRead { Ok, Missing, Damaged };
NavCacheRead ReadCachedNavMesh(uint64_t hash, std::vector<uint8_t>& data);
// The same checks on a cache file's bytes already in memory.
NavCacheRead ReadNavCacheBytes(const uint8_t* bytes, size_t length, uint64_t hash,
                               std::vector<uint8_t>& data);
bool WriteCachedNavMesh(uint64_t hash, const std::vector<uint8_t>& data);
uint64_t NavPayloadChecksum(const uint8_t* data, size_t size);

} // namespace dz
