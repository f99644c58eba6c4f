#pragma once
// Baked navigation meshes kept in the user's cache folder under the hash of what they were baked
// from, so a level loads its mesh without a bake until its geometry or settings change.
//
// Folder: $DROPZONE_CACHE_DIR, else $XDG_CACHE_HOME/dropzone, else ~/.cache/dropzone; the
// meshes live in its navmesh/ sub-folder.

#include "engine/nav/NavMeshBuilder.h"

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

bool ReadCachedNavMesh(uint64_t hash, std::vector<uint8_t>& data);
bool WriteCachedNavMesh(uint64_t hash, const std::vector<uint8_t>& data);

} // namespace dz
