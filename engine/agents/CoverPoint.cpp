/*
 * Supplies cover spots from two sources. A CoverPoint component adds itself to the world's
 * AgentsSystem while enabled, and its transform gives the spot's place and facing.
 * FindNavMeshCover walks the border edges of the navigation mesh, samples points along them and
 * keeps those where ProbeObstacle finds something solid just outside. It needs the level's
 * colliders in place when it runs, since the probes are physics rays.
 */
#include "engine/agents/CoverPoint.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>

namespace dz {

void CoverPoint::Reflect(TypeBuilder<CoverPoint>& t) {
    DZ_FIELDS(t, low);
}
DZ_REGISTER_COMPONENT(CoverPoint)

void CoverPoint::OnCreate() {
    system = &AgentsSystem::Attach(world());
}
void CoverPoint::OnEnable() {
    system->AddCoverPoint(*this);
}
void CoverPoint::OnDisable() {
    system->RemoveCoverPoint(*this);
}
void CoverPoint::OnDestroy() {
    // Must come before Release, after which the system pointer is no longer used.
    system->RemoveCoverPoint(*this);
    system->Release();
    system = nullptr;
}

namespace {

// What lies beside a point on the mesh edge, looking outward: a solid static collider within
// reach means cover; one that also blocks at head height means high cover.
bool ProbeObstacle(const glm::vec3& ground, const glm::vec3& outward, float reach, bool& high) {
    // The hit has to be static: a collider with a rigidbody may move away and take the cover with
    // it. On failure the function returns before writing to high.
    RaycastHit hit;
    const glm::vec3 waist = ground + glm::vec3(0, 0.6f, 0);
    if (!Physics::Raycast(waist, outward, &hit, reach, kDefaultRaycastLayers, TriggerQuery::Ignore) ||
        hit.rigidbody)
        return false;
    RaycastHit head;
    high = Physics::Raycast(ground + glm::vec3(0, 1.5f, 0), outward, &head, reach, kDefaultRaycastLayers,
                            TriggerQuery::Ignore) &&
           !head.rigidbody;
    return true;
}

} // namespace

void FindNavMeshCover(NavMesh& mesh, float spacing, int maxSpots, std::vector<CoverSpot>& out) {
    const dtNavMesh* nav = mesh.Detour();
    if (!nav)
        return;
    // The spacing test and the limit count only what this call adds, not what the caller already
    // had in the list.
    const size_t first = out.size();
    for (int t = 0; t < nav->getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav->getTile(t);
        if (!tile || !tile->header)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            glm::vec3 centre(0.0f);
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* q = &tile->verts[poly.verts[v] * 3];
                centre += glm::vec3(q[0], q[1], q[2]);
            }
            // The mean of the corners lies inside the convex polygon, which lets the edge loop
            // tell outward from inward.
            centre /= static_cast<float>(poly.vertCount);
            for (int e = 0; e < poly.vertCount; ++e) {
                if (poly.neis[e] != 0) // an inner edge or a link to another tile
                    continue;
                const float* qa = &tile->verts[poly.verts[e] * 3];
                const float* qb = &tile->verts[poly.verts[(e + 1) % poly.vertCount] * 3];
                const glm::vec3 a(qa[0], qa[1], qa[2]), b(qb[0], qb[1], qb[2]);
                glm::vec3 along = b - a;
                along.y = 0;
                const float length = glm::length(along);
                if (length < 0.5f)
                    continue;
                // Turns the edge a quarter turn in the ground plane. The winding is not relied on:
                // if the result points toward the centre, it is flipped.
                glm::vec3 outward = glm::normalize(glm::vec3(along.z, 0, -along.x));
                if (glm::dot(outward, 0.5f * (a + b) - centre) < 0)
                    outward = -outward;
                // A 5 m edge at a spacing of 2 gets 2 samples, at 1.25 m and 3.75 m. An edge
                // shorter than the spacing still gets one, at its middle.
                const int samples = std::max(1, static_cast<int>(length / spacing));
                for (int s = 0; s < samples; ++s) {
                    const glm::vec3 point = a + (b - a) * ((s + 0.5f) / samples);
                    bool high = false;
                    if (!ProbeObstacle(point, outward, 1.2f, high))
                        continue;
                    bool crowded = false;
                    for (size_t i = first; i < out.size() && !crowded; ++i) {
                        const glm::vec3 d = out[i].position - point;
                        // 1.44 is 1.2 m squared, measured flat. The height test lets spots on two
                        // floors lie one above the other.
                        crowded = d.x * d.x + d.z * d.z < 1.44f && std::abs(d.y) < 1.0f;
                    }
                    if (crowded)
                        continue;
                    CoverSpot spot;
                    spot.position = point;
                    spot.normal = outward;
                    spot.low = !high;
                    out.push_back(spot);
                    if (static_cast<int>(out.size() - first) >= maxSpots)
                        return;
                }
            }
        }
    }
}

} // namespace dz
