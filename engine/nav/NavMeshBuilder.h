#pragma once
// Bakes a navigation mesh from a triangle soup with Recast and packs it as Detour tile data.
// Triangles count from both sides: a face is walkable when its slope is within the limit,
// whichever way it winds.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace dz {

struct NavBuildSettings {
    float agentRadius = 0.5f;   // m; the mesh keeps this far from walls. Below one cell: 0
    float agentHeight = 2.0f;   // m; lower overhangs are not walkable
    float agentClimb = 0.4f;    // m; ledges up to this are stepped up
    float agentSlope = 45.0f;   // degrees; steeper faces are not walkable
    float cellSize = 0.3f;      // m; finer is more exact and bakes slower (cost ~ 1/cell²)
    float cellHeight = 0.2f;    // m; vertical voxel size
    float minRegionArea = 8.0f; // m²; walkable islands smaller than this are dropped
    // Region partition: watershed (default) gives the best polygons; monotone bakes about a
    // quarter faster on large open levels but makes long thin polygons.
    bool monotone = false;
};

struct NavBuildInput {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices; // three per triangle

    // Appends an axis-aligned box turned by yawDegrees about +y (all six faces).
    void AddBox(const glm::vec3& centre, const glm::vec3& halfExtents, float yawDegrees = 0.0f);
    void AddBox(const glm::vec3& centre, const glm::vec3& halfExtents, const glm::quat& rotation);
    void AddTriangles(const std::vector<glm::vec3>& verts, const std::vector<uint32_t>& tris);
};

struct NavBuildResult {
    std::vector<uint8_t> data; // Detour tile data; empty on error
    std::string error;
    int polygons = 0;
};

// Replaces bad settings (non-finite, non-positive) by the defaults, naming each in the log
// under `owner`.
NavBuildSettings SanitizeSettings(const NavBuildSettings& in, const std::string& owner);

NavBuildResult BuildNavMeshData(const NavBuildInput& input, const NavBuildSettings& settings);

// A 64-bit hash of everything the bake reads (and the format version).
uint64_t HashNavInput(const NavBuildInput& input, const NavBuildSettings& settings);

} // namespace dz
