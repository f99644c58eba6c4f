/*
 * Ties the two navigation components to their world's NavigationSystem. Each attaches in OnCreate
 * and releases in OnDestroy, and the system pointer is null outside that span. The settings
 * component lends itself to the system, which reads its values at bake time; the requester keeps
 * the id of its one pending path.
 */
#include "engine/nav/NavMeshSettings.h"

#include "engine/nav/NavigationSystem.h"

namespace dz {

void NavMeshSettings::Reflect(TypeBuilder<NavMeshSettings>& t) {
    DZ_FIELDS(t, agentRadius, agentHeight, agentClimb, agentSlope, cellSize, cellHeight, fastPartition);
}

DZ_REGISTER_COMPONENT(NavMeshSettings)
DZ_REGISTER_COMPONENT(PathRequester)

NavBuildSettings NavMeshSettings::Settings() const {
    // minRegionArea has no field in the component, so it keeps the builder's default.
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = agentClimb;
    s.agentSlope = agentSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    s.monotone = fastPartition;
    return s;
}

void NavMeshSettings::Rebake() {
    if (system) {
        system->Invalidate();
    }
}

void NavMeshSettings::OnCreate() {
    system = &NavigationSystem::Attach(world());
    system->SetSettings(this);
}

void NavMeshSettings::OnDestroy() {
    if (system) {
        // The system holds a bare pointer to this component, so it must be cleared before the
        // component goes.
        system->SetSettings(nullptr);
        system->Release();
        system = nullptr;
    }
}

void PathRequester::OnCreate() {
    system = &NavigationSystem::Attach(world());
    pending = 0;
}

void PathRequester::OnDestroy() {
    CancelCurrentPathRequest();
    if (system) {
        system->Release();
        system = nullptr;
    }
}

void PathRequester::StartPath(const glm::vec3& start, const glm::vec3& end,
                              std::function<void(const PathResult&)> callback) {
    if (!system) {
        return;
    }
    CancelCurrentPathRequest();
    Ref<PathRequester> self(this);
    pending = system->RequestPath(start, end, [self, cb = std::move(callback)](const PathResult& r) {
        if (PathRequester* p = self.Get()) {
            // Cleared before the callback runs, so a StartPath made inside it keeps its new id.
            p->pending = 0;
            if (cb) {
                cb(r);
            }
        }
    });
}

void PathRequester::CancelCurrentPathRequest() {
    if (system && pending) {
        system->CancelPath(pending);
    }
    pending = 0;
}

} // namespace dz
