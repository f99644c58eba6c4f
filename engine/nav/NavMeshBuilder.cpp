/*
 * Turns triangles into Detour tile data with Recast. Callers gather geometry through AddBox and
 * AddTriangles, pass the settings through SanitizeSettings, and can use HashNavInput as a key for
 * the result. BuildNavMeshData checks the input, rasterises it into a height field, filters and
 * shrinks the walkable area, splits it into regions, traces these into polygons and packs them.
 * Each stage feeds the next, and a failing one returns early with result.error set and no data.
 */
#include "engine/nav/NavMeshBuilder.h"

#include "engine/core/Log.h"
#include "engine/nav/NavFlags.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstring>
#include <memory>

namespace dz {
namespace {

// Goes into HashNavInput. Raise it when the same input would bake to different data, so that
// earlier hashes stop matching.
constexpr uint32_t kFormatVersion = 3;

// Recast objects need Recast's own free functions; holding them in RcPtr releases them on the
// early returns of the bake too.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RcPtr = std::unique_ptr<T, RecastFree>;

// Xors a byte in, then multiplies, as FNV-1a does. h carries over from call to call, so the order
// of the calls is part of the result.
void Hash(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

} // namespace

void NavBuildInput::AddBox(const glm::vec3& c, const glm::vec3& h, float yawDegrees) {
    AddBox(c, h, glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
}

void NavBuildInput::AddBox(const glm::vec3& c, const glm::vec3& h, const glm::quat& q) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // h holds half sizes. Bits 0, 1 and 2 of i choose the + side of x, y and z: for c = (10,
        // 1, 0), h = (2, 1, 3) and no rotation, corner 6 is (-2, 1, 3) and lands at (8, 2, 3).
        const glm::vec3 corner((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        vertices.push_back(c + q * corner);
    }
    // Two triangles per side, in the order +y, -y, -x, +x, -z, +z, wound so that cross(b - a, c -
    // a) points outward.
    static const uint32_t faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 4, 6}, {0, 6, 2},
                                          {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& f : faces) {
        indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
    }
}

void NavBuildInput::AddTriangles(const std::vector<glm::vec3>& verts, const std::vector<uint32_t>& tris) {
    // Must be read before the insert. With 8 vertices already present, index 2 of the added list
    // becomes 10.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    for (uint32_t i : tris) {
        indices.push_back(base + i);
    }
}

NavBuildSettings SanitizeSettings(const NavBuildSettings& in, const std::string& owner) {
    const NavBuildSettings def;
    NavBuildSettings out = in;
    // Zero is refused where it makes no sense or would be divided by: the bake divides by cellSize
    // and cellHeight. The warning prints the bad value, so it comes before the replacement.
    auto fix = [&](float& v, float fallback, const char* name, bool allowZero) {
        if (!std::isfinite(v) || v < 0 || (!allowZero && v == 0)) {
            Log::Warning(owner + ": navigation setting " + name + " = " + std::to_string(v) +
                         " is not a usable number; using " + std::to_string(fallback));
            v = fallback;
        }
    };
    fix(out.agentRadius, def.agentRadius, "agentRadius", true);
    fix(out.agentHeight, def.agentHeight, "agentHeight", false);
    fix(out.agentClimb, def.agentClimb, "agentClimb", true);
    fix(out.agentSlope, def.agentSlope, "agentSlope", true);
    fix(out.cellSize, def.cellSize, "cellSize", false);
    fix(out.cellHeight, def.cellHeight, "cellHeight", false);
    fix(out.minRegionArea, def.minRegionArea, "minRegionArea", true);
    // At 90 degrees the cosine in the slope test drops to about 0 and steep walls would begin to
    // pass as ground; 89 leaves it at about 0.017.
    if (out.agentSlope > 89.0f) {
        out.agentSlope = 89.0f;
    }
    return out;
}

uint64_t HashNavInput(const NavBuildInput& input, const NavBuildSettings& s) {
    uint64_t h = 14695981039346656037ull;
    Hash(h, &kFormatVersion, sizeof kFormatVersion);
    // A new setting that affects the bake has to be added here, or changing it would leave the
    // hash the same. Floats are hashed by their bytes, so 0 and -0 count as different.
    const float fields[] = {s.agentRadius, s.agentHeight, s.agentClimb,    s.agentSlope,
                            s.cellSize,    s.cellHeight,  s.minRegionArea, s.monotone ? 1.0f : 0.0f};
    Hash(h, fields, sizeof fields);
    // Hashing the counts marks where vertices end and indices begin, so bytes shifted from one
    // list to the other do not give the same stream.
    const uint64_t nv = input.vertices.size(), ni = input.indices.size();
    Hash(h, &nv, sizeof nv);
    Hash(h, input.vertices.data(), input.vertices.size() * sizeof(glm::vec3));
    Hash(h, &ni, sizeof ni);
    Hash(h, input.indices.data(), input.indices.size() * sizeof(uint32_t));
    return h;
}

NavBuildResult BuildNavMeshData(const NavBuildInput& input, const NavBuildSettings& s) {
    NavBuildResult result;
    const int nv = static_cast<int>(input.vertices.size());
    const int nt = static_cast<int>(input.indices.size() / 3);
    // Recast reads vertices through these indices without checking them, so a bad one has to be
    // caught first.
    for (uint32_t i : input.indices) {
        if (i >= input.vertices.size()) {
            result.error = "a triangle index is past the vertex list";
            return result;
        }
    }
    for (const auto& v : input.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            result.error = "a vertex is not finite";
            return result;
        }
    }
    if (nt == 0) {
        result.error = "no walkable ground: the level has no static geometry to walk on";
        return result;
    }
    // vertices[0] exists here: there is at least one triangle and its indices were found to be in
    // range.
    const float* verts = &input.vertices[0].x;
    const int* tris = reinterpret_cast<const int*>(input.indices.data());

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Recast counts in cells. Height rounds up and climb rounds down, so the agent is not let in
    // where it does not fit: with ch 0.25, a height of 1.9 gives 8 cells and a climb of 0.6 gives
    // 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    // The small subtraction absorbs float error: a quotient a hair above 3 stays 3 cells instead
    // of becoming 4.
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs - 1e-4f));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas go from square metres to cells: at a cell size of 0.25, a minimum of 2 becomes 32
    // cells and the merge limit of 20 becomes 320.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20.0f / (cfg.cs * cfg.cs));
    // Detour accepts no more than 6 vertices per polygon, so a larger value would make the packing
    // at the end fail.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Tested before the grid is allocated, and in 64 bits because the product can overflow an int:
    // 100000 x 100000 cells is 10^10. A grid of 4000 x 4000 is exactly at the limit and passes.
    if (static_cast<int64_t>(cfg.width) * cfg.height > 16'000'000) {
        result.error = "the level is too large for one bake at this cell size (" + std::to_string(cfg.width) +
                       " x " + std::to_string(cfg.height) + " cells)";
        return result;
    }

    rcContext ctx(false);
    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        result.error = "out of memory for the height field";
        return result;
    }
    // Two-sided slope test: the winding of imported geometry is not trusted.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    const float walkableY = std::cos(glm::radians(s.agentSlope));
    for (int t = 0; t < nt; ++t) {
        const glm::vec3& a = input.vertices[input.indices[static_cast<size_t>(t) * 3]];
        const glm::vec3& b = input.vertices[input.indices[static_cast<size_t>(t) * 3 + 1]];
        const glm::vec3& c = input.vertices[input.indices[static_cast<size_t>(t) * 3 + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // |n.y| / len is the cosine of the slope. With a limit of 45 degrees (0.707), a 30 degree
        // slope gives 0.866 and is walkable, a 60 degree one gives 0.5 and is not. Triangles
        // without area keep RC_NULL_AREA, and steep ones are still rasterised as obstacles.
        if (len > 0 && std::abs(n.y) / len > walkableY) {
            areas[static_cast<size_t>(t)] = RC_WALKABLE_AREA;
        }
    }
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *solid, cfg.walkableClimb)) {
        result.error = "rasterising the level failed";
        return result;
    }
    // This filter can make spans walkable again, so it has to run before the other two, which take
    // walkable spans away.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        result.error = "building the compact height field failed";
        return result;
    }
    // The compact field holds what the later stages need, so the larger one is released early to
    // lower peak memory.
    solid.reset();
    // Shrinking the ground by the agent's radius lets paths treat the agent as a point. It must
    // come before the regions are built from what is left.
    bool regions = rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    if (s.monotone) {
        regions = regions && rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    } else {
        // rcBuildRegions works from the distance field, so that is built first; the monotone
        // method does without it.
        regions = regions && rcBuildDistanceField(&ctx, *chf) &&
                  rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    }
    if (!regions) {
        result.error = "building the walkable regions failed";
        return result;
    }
    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        result.error = "tracing the region contours failed";
        return result;
    }
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        result.error = "building the polygon mesh failed";
        return result;
    }
    // Not a Recast failure: erosion or the filters can remove all the ground. A strip 0.8 m wide,
    // for instance, has nothing left for a radius of 0.5.
    if (pmesh->npolys == 0) {
        result.error = "no walkable ground for an agent of radius " + std::to_string(s.agentRadius) +
                       " and height " + std::to_string(s.agentHeight) + " (" + std::to_string(nt) +
                       " triangles)";
        return result;
    }
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        result.error = "building the detail mesh failed";
        return result;
    }
    // The default query filter refuses polygons with no flags, so mark every walkable one.
    for (int i = 0; i < pmesh->npolys; ++i) {
        if (pmesh->areas[i] == RC_WALKABLE_AREA) {
            pmesh->areas[i] = kNavAreaGround;
            pmesh->flags[i] = kNavFlagWalk;
        }
    }

    dtNavMeshCreateParams params;
    // Zeroing leaves the optional parts, such as off-mesh links, empty.
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the cell counts in cfg. The polygon vertices are still in
    // cells, and Detour places them with bmin, cs and ch.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, pmesh->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navDataSize = 0;
    // Detour numbers vertices with 16 bits, so a mesh of 65535 or more is refused; hence the count
    // in the message.
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
        result.error = "packing the navigation mesh failed (" + std::to_string(pmesh->nverts) + " vertices)";
        return result;
    }
    // The bytes are copied out because Detour allocated navData, which has to go back through
    // dtFree.
    result.data.assign(navData, navData + navDataSize);
    dtFree(navData);
    result.polygons = pmesh->npolys;
    return result;
}

} // namespace dz
