/*
 * Keeps a table of agent slots and drives a Detour crowd from it. The number a caller holds is an
 * index into slots, while detourIndex is the agent's place in the current crowd and may change
 * when the agent is re-added. Parameters, destination and stop flag live in the slot, so SetMesh
 * can drop the crowd and rebuild it from the table. RequestTarget turns slot state into a crowd
 * request; Update steps the crowd, then halts agents within their stopping distance. Apart from
 * RemoveAgent, the per-agent calls index slots unchecked and need a number from AddAgent.
 */
#include "engine/nav/NavCrowd.h"

#include "engine/nav/NavMesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

namespace dz {
namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

dtCrowdAgentParams ToDetour(const NavAgentParams& p) {
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.acceleration;
    d.maxSpeed = p.speed;
    // Both ranges grow with the radius: 0.5 m looks 6 m around for neighbours and 15 m ahead for
    // path shortcuts.
    d.collisionQueryRange = p.radius * 12.0f;
    d.pathOptimizationRange = p.radius * 30.0f;
    d.separationWeight = p.avoidance ? 2.0f : 0.0f;
    d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (p.avoidance) {
        d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    }
    d.obstacleAvoidanceType = 3; // the finest of Detour's preset qualities
    d.queryFilterType = 0;
    return d;
}

// Swaps negative and non-finite values for the defaults, so a speed of -1 becomes 3.5. Zero is
// kept, as with a speed of 0 for an agent that stands still, except for height, which goes back to
// 2.
NavAgentParams Sanitized(NavAgentParams p) {
    const NavAgentParams def;
    auto fix = [](float& v, float fallback) {
        if (!std::isfinite(v) || v < 0) {
            v = fallback;
        }
    };
    fix(p.radius, def.radius);
    fix(p.height, def.height);
    fix(p.speed, def.speed);
    fix(p.acceleration, def.acceleration);
    fix(p.angularSpeed, def.angularSpeed);
    fix(p.stoppingDistance, def.stoppingDistance);
    if (p.height == 0) {
        p.height = def.height;
    }
    return p;
}

} // namespace

NavCrowd::NavCrowd(int maxAgentCount, float maxAgentRadius)
    : maxAgents(maxAgentCount), maxRadius(maxAgentRadius) {
    crowd = dtAllocCrowd();
}

NavCrowd::~NavCrowd() {
    dtFreeCrowd(crowd);
}

void NavCrowd::SetMesh(NavMesh* m) {
    // Positions must be read before dtFreeCrowd, because Position looks them up in the old crowd.
    for (auto& s : slots) {
        if (s.used && s.detourIndex >= 0) {
            s.lastPosition = Position(static_cast<int>(&s - slots.data()));
        }
    }
    dtFreeCrowd(crowd);
    crowd = dtAllocCrowd();
    mesh = m && m->Loaded() ? m : nullptr;
    if (mesh) {
        crowd->init(maxAgents, maxRadius, mesh->Detour());
        // The crowd has its own filter 0, the one ToDetour selects; copying the flags lets agents
        // walk on the polygons the mesh's own queries accept.
        crowd->getEditableFilter(0)->setIncludeFlags(mesh->Filter().getIncludeFlags());
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        // Reset even when there is no new mesh, so an index into the freed crowd is not used again
        // and Position answers from lastPosition.
        s.detourIndex = -1;
        if (s.used && mesh) {
            const dtCrowdAgentParams detourParams = ToDetour(s.params);
            s.detourIndex = crowd->addAgent(&s.lastPosition.x, &detourParams);
            RequestTarget(s);
        }
    }
}

int NavCrowd::AddAgent(const glm::vec3& position, const NavAgentParams& params) {
    if (!mesh || !Finite(position)) {
        return -1;
    }
    glm::vec3 onMesh;
    if (!mesh->SamplePosition(position, std::max(params.height, 2.0f), onMesh)) {
        return -1;
    }
    Slot s;
    s.used = true;
    s.lastPosition = onMesh;
    s.params = Sanitized(params);
    const dtCrowdAgentParams d = ToDetour(s.params);
    s.detourIndex = crowd->addAgent(&onMesh.x, &d);
    // A full crowd is noticed before the table is touched, so a failed add leaves slots as they
    // were.
    if (s.detourIndex < 0) {
        return -1;
    }
    // The first free slot is reused, so a number can come back for another agent after
    // RemoveAgent.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].used) {
            slots[i] = s;
            return static_cast<int>(i);
        }
    }
    slots.push_back(s);
    return static_cast<int>(slots.size() - 1);
}

void NavCrowd::RemoveAgent(int agent) {
    if (agent < 0 || agent >= static_cast<int>(slots.size()) || !slots[static_cast<size_t>(agent)].used) {
        return;
    }
    Slot& s = slots[static_cast<size_t>(agent)];
    if (s.detourIndex >= 0) {
        crowd->removeAgent(s.detourIndex);
    }
    // The slot is cleared, not erased: erasing would shift the numbers of the agents behind it.
    s = Slot{};
}

void NavCrowd::SetParams(int agent, const NavAgentParams& params) {
    Slot& s = slots[static_cast<size_t>(agent)];
    s.params = Sanitized(params);
    if (s.detourIndex >= 0) {
        const dtCrowdAgentParams d = ToDetour(s.params);
        crowd->updateAgentParameters(s.detourIndex, &d);
    }
}

// Brings the crowd's request in line with the slot; call it after a change of destination, stop
// flag or detourIndex. It clears holding first, so the next Update tests the stopping distance
// afresh.
void NavCrowd::RequestTarget(Slot& s) {
    if (s.detourIndex < 0 || !mesh) {
        return;
    }
    s.holding = false;
    if (!s.hasDestination || s.stopped) {
        crowd->resetMoveTarget(s.detourIndex);
        return;
    }
    // A polygon reference belongs to one mesh, so it is looked up here and not kept in the slot.
    // If a new mesh has no polygon near the old destination, ref stays 0 and no target is
    // requested.
    const dtNavMeshQuery* q = crowd->getNavMeshQuery();
    dtPolyRef ref = 0;
    float pt[3];
    q->findNearestPoly(&s.destination.x, crowd->getQueryHalfExtents(), crowd->getFilter(0), &ref, pt);
    if (ref) {
        crowd->requestMoveTarget(s.detourIndex, ref, pt);
    }
}

bool NavCrowd::SetDestination(int agent, const glm::vec3& destination) {
    Slot& s = slots[static_cast<size_t>(agent)];
    if (!Finite(destination) || !mesh) {
        return false;
    }
    glm::vec3 onMesh;
    if (!mesh->SamplePosition(destination, std::max(4.0f, s.params.height * 2), onMesh)) {
        return false;
    }
    s.destination = onMesh;
    s.hasDestination = true;
    RequestTarget(s);
    return true;
}

void NavCrowd::SetStopped(int agent, bool stopped) {
    Slot& s = slots[static_cast<size_t>(agent)];
    if (s.stopped == stopped) {
        return;
    }
    // The destination stays in the slot, so resuming plans a path to it again from where the agent
    // stands.
    s.stopped = stopped;
    RequestTarget(s);
}

bool NavCrowd::Warp(int agent, const glm::vec3& position) {
    Slot& s = slots[static_cast<size_t>(agent)];
    glm::vec3 onMesh;
    if (!mesh || !Finite(position) ||
        !mesh->SamplePosition(position, std::max(s.params.height, 2.0f), onMesh)) {
        return false;
    }
    // Detour has no teleport: re-add the agent at the new place, keeping its request.
    crowd->removeAgent(s.detourIndex);
    const dtCrowdAgentParams d = ToDetour(s.params);
    s.detourIndex = crowd->addAgent(&onMesh.x, &d);
    RequestTarget(s);
    return s.detourIndex >= 0;
}

bool NavCrowd::HasPath(int agent) const {
    const Slot& s = slots[static_cast<size_t>(agent)];
    if (s.detourIndex < 0 || !s.hasDestination) {
        return false;
    }
    const dtCrowdAgent* a = crowd->getAgent(s.detourIndex);
    return a->targetState == DT_CROWDAGENT_TARGET_VALID || s.holding;
}

void NavCrowd::Update(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!mesh || !(dt > 0) || !std::isfinite(dt)) {
        return;
    }
    crowd->update(dt, nullptr);
    for (auto& s : slots) {
        if (!s.used || s.detourIndex < 0 || !s.hasDestination || s.stopped || s.holding) {
            continue;
        }
        if (s.params.stoppingDistance > 0 && HasPath(static_cast<int>(&s - slots.data())) &&
            RemainingDistance(static_cast<int>(&s - slots.data())) <= s.params.stoppingDistance) {
            const float zero[3] = {0, 0, 0};
            // Asking for zero velocity lets the agent brake within its acceleration. It also takes
            // the agent out of the TARGET_VALID state, which is why HasPath accepts holding as
            // well.
            crowd->requestMoveVelocity(s.detourIndex, zero);
            s.holding = true;
        }
    }
}

glm::vec3 NavCrowd::Position(int agent) const {
    const Slot& s = slots[static_cast<size_t>(agent)];
    if (s.detourIndex < 0) {
        return s.lastPosition; // off any mesh: where it was last
    }
    const float* p = crowd->getAgent(s.detourIndex)->npos;
    return glm::vec3(p[0], p[1], p[2]);
}

glm::vec3 NavCrowd::Velocity(int agent) const {
    const Slot& s = slots[static_cast<size_t>(agent)];
    if (s.detourIndex < 0) {
        return glm::vec3(0);
    }
    const float* v = crowd->getAgent(s.detourIndex)->vel;
    return glm::vec3(v[0], v[1], v[2]);
}

float NavCrowd::RemainingDistance(int agent) const {
    const Slot& s = slots[static_cast<size_t>(agent)];
    if (s.detourIndex < 0 || !s.hasDestination) {
        return 0;
    }
    const dtCrowdAgent* a = crowd->getAgent(s.detourIndex);
    glm::vec3 from(a->npos[0], a->npos[1], a->npos[2]);
    if (a->targetState != DT_CROWDAGENT_TARGET_VALID || a->ncorners == 0) {
        return glm::length(s.destination - from);
    }
    float sum = 0;
    // The crowd plans just the next few corners. From (0, 0, 0) with corners (3, 0, 0) and (3, 0,
    // 4) the sum is 3 + 4 = 7; if the last corner is not the path's end and the destination is (3,
    // 0, 10), the straight rest adds 6, giving 13.
    for (int i = 0; i < a->ncorners; ++i) {
        const glm::vec3 c(a->cornerVerts[i * 3], a->cornerVerts[i * 3 + 1], a->cornerVerts[i * 3 + 2]);
        sum += glm::length(c - from);
        from = c;
    }
    if (!(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        sum += glm::length(s.destination - from);
    }
    return sum;
}

int NavCrowd::AgentCount() const {
    int n = 0;
    for (const auto& s : slots) {
        n += s.used ? 1 : 0;
    }
    return n;
}

} // namespace dz
