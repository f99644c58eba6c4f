/*
 * Ties a component's transform to an agent in the world's shared crowd. OnCreate only registers
 * with the navigation system; the agent joins the crowd in the first BeforeCrowdStep that finds
 * mesh under it, and until then destination and stop flag wait in the component. Around a crowd
 * step, BeforeCrowdStep pushes changed settings and outside moves in, and AfterCrowdStep writes
 * position and facing back. lastWritten is the position last taken from the crowd, by which a move
 * from game code is told apart.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathWalker.h"

#include <cmath>

namespace dz {
namespace {

// A field added to NavAgentParams must be compared here and filled in Params(), or changes to it
// will not reach the crowd.
bool SameParams(const NavAgentParams& a, const NavAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.speed == b.speed &&
           a.acceleration == b.acceleration && a.angularSpeed == b.angularSpeed &&
           a.stoppingDistance == b.stoppingDistance && a.avoidance == b.avoidance;
}

} // namespace

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    DZ_FIELDS(t, speed, angularSpeed, acceleration, stoppingDistance, radius, height, obstacleAvoidance,
              updateRotation);
}

DZ_REGISTER_COMPONENT(NavMeshAgent)

void NavMeshAgent::OnCreate() {
    system = &NavigationSystem::Attach(world());
    system->AddAgent(*this);
    agent = -1;
}

void NavMeshAgent::Leave() {
    if (system && agent >= 0) {
        system->Crowd().RemoveAgent(agent);
    }
    agent = -1;
}

void NavMeshAgent::OnDisable() {
    Leave();
}

void NavMeshAgent::OnDestroy() {
    Leave();
    // The agent has to leave the crowd while the system is still held; the pointer is dropped
    // after Release, which pairs with Attach in OnCreate.
    if (system) {
        system->RemoveAgent(*this);
        system->Release();
        system = nullptr;
    }
}

NavAgentParams NavMeshAgent::Params() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.angularSpeed = angularSpeed;
    p.stoppingDistance = stoppingDistance;
    p.avoidance = obstacleAvoidance;
    return p;
}

bool NavMeshAgent::SetDestination(const glm::vec3& d) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) {
        return false;
    }
    wantedDestination = d;
    hasDestination = true;
    if (agent >= 0) {
        return system->Crowd().SetDestination(agent, d);
    }
    return true; // taken up when the agent joins the mesh
}

void NavMeshAgent::SetStopped(bool stopped) {
    stoppedFlag = stopped;
    if (agent >= 0) {
        system->Crowd().SetStopped(agent, stopped);
    }
}

glm::vec3 NavMeshAgent::velocity() const {
    return agent >= 0 ? system->Crowd().Velocity(agent) : glm::vec3(0);
}

// Zero also means no destination or not yet in the crowd, so it does not by itself show arrival.
float NavMeshAgent::remainingDistance() const {
    return agent >= 0 && hasDestination ? system->Crowd().RemainingDistance(agent) : 0.0f;
}

bool NavMeshAgent::hasPath() const {
    return agent >= 0 && system->Crowd().HasPath(agent);
}

bool NavMeshAgent::Warp(const glm::vec3& p) {
    if (agent < 0 || !system->Crowd().Warp(agent, p)) {
        return false;
    }
    // The crowd may have snapped the point to the mesh. Taking its position for both lastWritten
    // and the transform keeps the next BeforeCrowdStep from seeing another move.
    lastWritten = system->Crowd().Position(agent);
    transform().SetPosition(lastWritten);
    return true;
}

bool NavMeshAgent::SamplePosition(World& world, const glm::vec3& p, float maxDistance, glm::vec3& hit) {
    NavigationSystem* s = world.GetSystem<NavigationSystem>();
    NavMesh* m = s ? s->Mesh() : nullptr;
    return m && m->SamplePosition(p, maxDistance, hit);
}

void NavMeshAgent::BeforeCrowdStep() {
    if (!isActiveAndEnabled()) {
        return;
    }
    NavCrowd& crowd = system->Crowd();
    const NavAgentParams p = Params();
    if (agent < 0) {
        agent = crowd.AddAgent(transform().position(), p);
        if (agent < 0) {
            return;
        }
        applied = p;
        lastWritten = crowd.Position(agent);
        if (hasDestination) {
            crowd.SetDestination(agent, wantedDestination);
        }
        crowd.SetStopped(agent, stoppedFlag);
        // Returning here skips the move test: the transform still holds the unsnapped position,
        // which would look like a move by game code.
        return;
    }
    if (!SameParams(p, applied)) {
        crowd.SetParams(agent, p);
        // Keeps the raw values, not the ones NavCrowd corrects; otherwise a negative speed would
        // differ at each step and be sent again.
        applied = p;
    }
    // Game code moved the object: the agent goes with it.
    if (glm::length(transform().position() - lastWritten) > 1e-3f) {
        crowd.Warp(agent, transform().position());
        // If the warp is refused because the point is off the mesh, this is still the old
        // position, and AfterCrowdStep puts the transform back there.
        lastWritten = crowd.Position(agent);
    }
}

void NavMeshAgent::AfterCrowdStep(float dt) {
    if (agent < 0 || !isActiveAndEnabled()) {
        return;
    }
    NavCrowd& crowd = system->Crowd();
    Transform& tr = transform();
    lastWritten = crowd.Position(agent);
    tr.SetPosition(lastWritten);
    const glm::vec3 v = crowd.Velocity(agent);
    // Below 0.1 m/s along the ground the direction is too unsteady to face. The turn passed on is
    // for this step: 120 degrees per second over 0.02 s is 2.4 degrees.
    if (updateRotation && glm::length(glm::vec2(v.x, v.z)) > 0.1f) {
        tr.SetRotation(YawToward(tr.rotation(), v, angularSpeed * dt));
    }
}

} // namespace dz
