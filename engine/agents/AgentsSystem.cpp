/*
 * Keeps one world's lists of soldiers, grenades and cover points, and picks cover from them.
 * Placed points and navigation mesh spots are merged into a single list, which Spots rebuilds on
 * demand after a point comes or goes; FindCover and ReserveCover name a spot by its index in that
 * list. A soldier asks FindCover for an index, claims it with ReserveCover, which may still
 * refuse, and gives it up with ReleaseCover. The holder is stored in the spot itself, so a rebuild
 * has to carry it over.
 */
#include "engine/agents/AgentsSystem.h"

#include "engine/agents/CoverPoint.h"
#include "engine/agents/SoldierAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
template <class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
constexpr float kNavCoverSpacing = 2.0f; // m between spots along an edge
constexpr int kMaxNavSpots = 800;
// How many of the best-placed spots get the (costlier) line-of-sight test per search.
constexpr int kCoverRayBudget = 12;
} // namespace

void AgentsSystem::ReportNoise(World& world, const glm::vec3& position, float loudness) {
    AgentsSystem* s = world.GetSystem<AgentsSystem>();
    // Written as "not greater than zero" so that a NaN loudness is refused too. One NaN or
    // infinite coordinate makes the sum non-finite, so a single test covers all three.
    if (!s || !(loudness > 0) || !std::isfinite(position.x + position.y + position.z))
        return;
    // Hearing may start a state change that removes nobody; still walk by index.
    for (size_t i = 0; i < s->soldiers.size(); ++i)
        s->soldiers[i]->HearNoise(position, loudness);
}

void AgentsSystem::RemoveSoldier(SoldierAgent& s) {
    Erase(soldiers, &s);
}

void AgentsSystem::RemoveGrenade(SoldierGrenade& g) {
    Erase(grenades, &g);
}

void AgentsSystem::AddCoverPoint(CoverPoint& c) {
    if (std::find(coverPoints.begin(), coverPoints.end(), &c) == coverPoints.end())
        coverPoints.push_back(&c);
    spotsDirty = true;
}

void AgentsSystem::RemoveCoverPoint(CoverPoint& c) {
    // CoverPoint calls this on disable and again on destroy; the second time there is nothing to
    // erase.
    Erase(coverPoints, &c);
    spotsDirty = true;
}

void AgentsSystem::FindNavSpots() {
    NavigationSystem* nav = GetWorld().GetSystem<NavigationSystem>();
    NavMesh* mesh = nav ? nav->Mesh() : nullptr;
    if (!mesh)
        return;
    // Set only once a mesh exists, so that until then every call of Spots tries again.
    navSpotsFound = true;
    std::vector<CoverSpot> found;
    FindNavMeshCover(*mesh, kNavCoverSpacing, kMaxNavSpots, found);
    navSpotCount = static_cast<int>(found.size());
    spots.insert(spots.end(), found.begin(), found.end());
}

std::vector<CoverSpot>& AgentsSystem::Spots() {
    if (spotsDirty) {
        // Data spots first, in scene order; a spot that stays keeps its holder.
        std::vector<CoverSpot> rebuilt;
        for (CoverPoint* c : coverPoints) {
            CoverSpot spot;
            spot.position = c->transform().position();
            glm::vec3 f = c->transform().forward();
            f.y = 0;
            // A point that faces straight up or down has no horizontal direction; normalizing it
            // would give NaN, so it falls back to +z.
            spot.normal = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, 1);
            spot.low = c->low;
            spot.fromData = true;
            // A spot has no link to its CoverPoint, so the old one is recognised by position, to
            // within 1 mm. A point that has moved since the last build comes back free.
            for (const CoverSpot& old : spots)
                if (old.fromData && glm::length(old.position - spot.position) < 1e-3f)
                    spot.holder = old.holder;
            rebuilt.push_back(spot);
        }
        for (const CoverSpot& old : spots)
            if (!old.fromData)
                rebuilt.push_back(old);
        spots = std::move(rebuilt);
        spotsDirty = false;
    }
    if (!navSpotsFound)
        FindNavSpots();
    return spots;
}

// Casts from the threat's eye to the body and wants a hit at least 0.3 m short of it. With the
// body 10 m away, a wall hit at 9.5 m protects and one at 9.8 m does not.
bool AgentsSystem::Protects(const CoverSpot& spot, const glm::vec3& threatEye) {
    const glm::vec3 body = spot.position + glm::vec3(0, spot.low ? 0.9f : 1.4f, 0);
    const glm::vec3 d = body - threatEye;
    const float distance = glm::length(d);
    if (distance < 1e-3f)
        return false;
    RaycastHit hit;
    // Only level geometry counts: another soldier or a crate on a body is no cover.
    return Physics::Raycast(threatEye, d / distance, &hit, distance, kDefaultRaycastLayers,
                            TriggerQuery::Ignore) &&
           !hit.rigidbody && hit.distance < distance - 0.3f;
}

int AgentsSystem::FindCover(uint32_t seeker, const glm::vec3& from, const glm::vec3& threatEye,
                            float searchRadius, float preferredRange, float minThreatDistance) {
    std::vector<CoverSpot>& all = Spots();
    candidates.clear();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const CoverSpot& s = all[i];
        if (s.holder != 0 && s.holder != seeker)
            continue;
        const float toSeeker = glm::length(s.position - from);
        glm::vec3 toThreat = threatEye - s.position;
        toThreat.y = 0;
        const float threatDistance = glm::length(toThreat);
        if (toSeeker > searchRadius || threatDistance < minThreatDistance)
            continue;
        // The obstacle must stand between the spot and the threat.
        if (glm::dot(s.normal, toThreat / std::max(threatDistance, 1e-3f)) < 0.2f)
            continue;
        candidates.push_back(i);
    }
    // Higher is better. A high spot 10 m away and 5 m off the preferred range scores -3.5 - 0.6 +
    // 1 = -3.1; a low one 6 m away at exactly that range scores -2.1 and wins. The bonus for the
    // spot already held discourages swapping between near equals.
    auto score = [&](int i) {
        const CoverSpot& s = all[i];
        glm::vec3 toThreat = threatEye - s.position;
        toThreat.y = 0;
        return -0.35f * glm::length(s.position - from) -
               0.12f * std::abs(glm::length(toThreat) - preferredRange) + (s.low ? 0.0f : 1.0f) +
               (s.holder == seeker ? 0.5f : 0.0f);
    };
    // Stable, so equal scores keep list order and placed points come before mesh spots.
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) { return score(a) > score(b); });
    const int tests = std::min(static_cast<int>(candidates.size()), kCoverRayBudget);
    for (int k = 0; k < tests; ++k)
        if (Protects(all[candidates[k]], threatEye))
            return candidates[k];
    return -1;
}

bool AgentsSystem::ReserveCover(int spot, uint32_t seeker) {
    std::vector<CoverSpot>& all = Spots();
    if (spot < 0 || spot >= static_cast<int>(all.size()))
        return false;
    if (all[spot].holder != 0 && all[spot].holder != seeker)
        return false;
    // Releasing first keeps a soldier to one spot; when it already holds this one, the next line
    // takes it again.
    ReleaseCover(seeker);
    all[spot].holder = seeker;
    return true;
}

void AgentsSystem::ReleaseCover(uint32_t seeker) {
    // Walks the list as it stands instead of calling Spots, so that a release never sets off a
    // rebuild or a mesh search.
    for (CoverSpot& s : spots)
        if (s.holder == seeker)
            s.holder = 0;
}

} // namespace dz
