/*
 * Owns one Detour mesh with its query object and answers path and nearest-point questions on it.
 * Load copies baked tile data into memory that Detour then owns, and replaces what was loaded
 * before. FindPath snaps both ends to polygons, finds a corridor of polygons between them and
 * pulls it straight into waypoints, using the scratch buffers sized in the constructor. Those
 * shared buffers and the query's search state rule out concurrent calls on one object.
 */
#include "engine/nav/NavMesh.h"

#include "engine/nav/NavFlags.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>

// FindPath hands the unsigned int buffer polys to Detour as dtPolyRef, so the two types must have
// the same width.
static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "Debian's Detour uses 32-bit polygon refs");

namespace dz {
namespace {

constexpr int kMaxCorridor = 512;
constexpr int kMaxStraight = 256;
constexpr int kMaxNodes = 4096;

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

const char* NavPathStatusText(NavPathStatus s) {
    switch (s) {
    case NavPathStatus::Ok:
        return "ok";
    case NavPathStatus::Partial:
        return "the end point cannot be reached";
    case NavPathStatus::StartOffMesh:
        return "the start point is not on the navigation mesh";
    case NavPathStatus::EndOffMesh:
        return "the end point is not on the navigation mesh";
    case NavPathStatus::NoMesh:
        return "there is no navigation mesh";
    }
    return "?";
}

NavMesh::NavMesh() : filter(std::make_unique<dtQueryFilter>()) {
    filter->setIncludeFlags(kNavFlagWalk);
    filter->setExcludeFlags(0);
    // Detour is told kMaxCorridor and kMaxStraight as capacities, so the buffers must match them;
    // a straight-path point takes three floats.
    polys.resize(kMaxCorridor);
    straight.resize(kMaxStraight * 3);
}

NavMesh::~NavMesh() {
    Free();
}

// The query goes first because it refers to the mesh. Nulling both makes a second call harmless
// and turns Loaded() false. A NavCrowd bound to this mesh keeps Detour's pointer, so it has to be
// rebound with SetMesh after a reload.
void NavMesh::Free() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
}

bool NavMesh::Load(const std::vector<uint8_t>& tileData) {
    Free();
    if (tileData.empty()) {
        return false;
    }
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tileData.size()), DT_ALLOC_PERM));
    std::memcpy(data, tileData.data(), tileData.size());
    mesh = dtAllocNavMesh();
    if (dtStatusFailed(mesh->init(data, static_cast<int>(tileData.size()), DT_TILE_FREE_DATA))) {
        dtFree(data); // init does not take the data when it fails
        Free();
        return false;
    }
    query = dtAllocNavMeshQuery();
    if (dtStatusFailed(query->init(mesh, kMaxNodes))) {
        // The mesh owns the tile data by now (DT_TILE_FREE_DATA), so Free releases both and data
        // must not be freed here.
        Free();
        return false;
    }
    return true;
}

int NavMesh::PolygonCount() const {
    if (!mesh) {
        return 0;
    }
    // The const pointer picks Detour's public getTile; the non-const overload is private.
    const dtNavMesh* m = mesh;
    int n = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header) {
            n += t->header->polyCount;
        }
    }
    return n;
}

NavPathStatus NavMesh::FindPath(const glm::vec3& start, const glm::vec3& end, std::vector<glm::vec3>& out) {
    out.clear();
    if (!query) {
        return NavPathStatus::NoMesh;
    }
    if (!Finite(start)) {
        return NavPathStatus::StartOffMesh;
    }
    if (!Finite(end)) {
        return NavPathStatus::EndOffMesh;
    }
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    query->findNearestPoly(&start.x, &searchExtents.x, filter.get(), &startRef, startPt);
    if (!startRef) {
        return NavPathStatus::StartOffMesh;
    }
    query->findNearestPoly(&end.x, &searchExtents.x, filter.get(), &endRef, endPt);
    if (!endRef) {
        return NavPathStatus::EndOffMesh;
    }
    int npolys = 0;
    const dtStatus st =
        query->findPath(startRef, endRef, startPt, endPt, filter.get(), polys.data(), &npolys, kMaxCorridor);
    if (dtStatusFailed(st) || npolys == 0) {
        return NavPathStatus::Partial;
    }
    NavPathStatus status = NavPathStatus::Ok;
    float target[3] = {endPt[0], endPt[1], endPt[2]};
    // A corridor that stops short of endRef means the end was not reached. The target then moves
    // to the point of the last polygon nearest to the end, so the waypoints stay on the mesh.
    if (polys[static_cast<size_t>(npolys - 1)] != endRef) {
        status = NavPathStatus::Partial;
        query->closestPointOnPoly(polys[static_cast<size_t>(npolys - 1)], endPt, target, nullptr);
    }
    int nstraight = 0;
    query->findStraightPath(startPt, target, polys.data(), npolys, straight.data(), nullptr, nullptr,
                            &nstraight, kMaxStraight);
    out.reserve(static_cast<size_t>(nstraight));
    for (int i = 0; i < nstraight; ++i) {
        out.emplace_back(straight[static_cast<size_t>(i) * 3], straight[static_cast<size_t>(i) * 3 + 1],
                         straight[static_cast<size_t>(i) * 3 + 2]);
    }
    return status;
}

bool NavMesh::SamplePosition(const glm::vec3& p, float maxDistance, glm::vec3& hit) {
    if (!query || !Finite(p) || !(maxDistance >= 0)) {
        return false;
    }
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    query->findNearestPoly(&p.x, ext, filter.get(), &ref, pt);
    if (!ref) {
        return false;
    }
    const glm::vec3 q(pt[0], pt[1], pt[2]);
    // The search box reaches further at its corners than maxDistance: with 2, a point offset by
    // (1.5, 1.5, 1.5) fits the box but is about 2.6 away and is refused. `hit` is left untouched
    // on failure.
    if (glm::length(q - p) > maxDistance) {
        return false;
    }
    hit = q;
    return true;
}

} // namespace dz
