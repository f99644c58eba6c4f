#include "engine/nav/PathFollower.h"

#include "engine/core/Time.h"
#include "engine/nav/NavigationSystem.h"

#include <cmath>

namespace dz {
namespace {

PathFollower::MoverDriver gMoverDriver = nullptr;

} // namespace

void PathFollower::Reflect(TypeBuilder<PathFollower>& t) {
    DZ_FIELDS(t, target, speed, canMove, rotationSpeed, endReachedDistance, pickNextWaypointDistance,
              repathRate);
}

DZ_REGISTER_COMPONENT(PathFollower)

void PathFollower::SetMoverDriver(MoverDriver driver) {
    gMoverDriver = driver;
}

void PathFollower::OnCreate() {
    system = &NavigationSystem::Attach(world());
    walker.Clear();
    planned = false;
    // Spread the re-plans of many followers over the frames of one period.
    const float phase = std::fmod(static_cast<float>(InstanceId()) * 0.618034f, 1.0f);
    untilRepath = phase * std::max(repathRate, 0.0f);
}

void PathFollower::OnDestroy() {
    if (system) {
        system->Release();
        system = nullptr;
    }
}

float PathFollower::remainingDistance() const {
    return walker.RemainingDistance(transform().position());
}

void PathFollower::SearchPath() {
    GameObject* t = target.Get();
    NavMesh* mesh = system ? system->Mesh() : nullptr;
    if (!t || !mesh) {
        return;
    }
    const NavPathStatus st = mesh->FindPath(transform().position(), t->transform.position(), scratch);
    // A target off the mesh or on an island is walked toward as near as the mesh allows.
    if (st == NavPathStatus::Ok || st == NavPathStatus::Partial) {
        walker.SetPath(scratch);
    }
}

void PathFollower::OnUpdate() {
    const float dt = Time::DeltaTime();
    walker.endReachedDistance = endReachedDistance;
    walker.pickNextWaypointDistance = pickNextWaypointDistance;
    // Plan at once while there has been no try yet, then every period (a failed plan waits for
    // the next one, so an unreachable target costs one query a period, not one a frame).
    const float period = std::max(repathRate, 0.05f);
    untilRepath -= dt;
    if (untilRepath <= 0 || (!walker.HasPath() && !planned)) {
        untilRepath = untilRepath <= 0 ? std::max(untilRepath + period, 0.0f) : untilRepath;
        planned = true;
        SearchPath();
    }
    lastVelocity = glm::vec3(0);
    if (!canMove || !target) {
        return;
    }
    Transform& tr = transform();
    const glm::vec3 pos = tr.position();
    const glm::vec3 v = std::isfinite(speed) && speed > 0 ? walker.Steer(pos, speed, dt) : glm::vec3(0);
    lastVelocity = v;
    if (!(gMoverDriver && gMoverDriver(gameObject(), v))) {
        glm::vec3 next = pos + v * dt;
        // Without a mover, follow the path's height toward the next waypoint.
        if (walker.HasPath()) {
            const glm::vec3& goal = walker.Path()[walker.NextIndex()];
            const float flat = FlatDistance(pos, goal);
            const float step = glm::length(glm::vec2(v.x, v.z)) * dt;
            if (flat > 1e-5f) {
                next.y = pos.y + (goal.y - pos.y) * std::min(1.0f, step / flat);
            }
        }
        tr.SetPosition(next);
    }
    if (glm::length(glm::vec2(v.x, v.z)) > 1e-3f) {
        tr.SetRotation(YawToward(tr.rotation(), v, rotationSpeed * dt));
    }
}

} // namespace dz
