/*
 * Bakes a world's mesh on demand and serves path requests and agents from it. Changes only mark
 * the mesh dirty; the next call to Mesh() does the bake, gathering geometry from the sources
 * shared by all worlds. At frame begin a batch of queued requests is answered first, then the
 * crowd is stepped. The system owns the mesh and lends it to the crowd, while settings and agents
 * are borrowed pointers that must be withdrawn before their objects go.
 */
#include "engine/nav/NavigationSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavMeshSettings.h"

#include <algorithm>

namespace dz {
namespace {

struct SourceEntry {
    int id;
    NavGeometrySource fn;
};

// Created on first use, so sources can be registered from static initializers in any file.
std::vector<SourceEntry>& Sources() {
    static std::vector<SourceEntry> sources;
    return sources;
}

} // namespace

NavigationSystem::NavigationSystem(World& w) : AttachedSystem(w) {}
NavigationSystem::~NavigationSystem() = default;

// Ids start at 1 and are not reused. A new source does not mark any mesh dirty, so it counts from
// the next bake on.
int NavigationSystem::AddGeometrySource(NavGeometrySource source) {
    static int next = 1;
    Sources().push_back({next, std::move(source)});
    return next++;
}

void NavigationSystem::RemoveGeometrySource(int id) {
    std::erase_if(Sources(), [id](const SourceEntry& e) { return e.id == id; });
}

void NavigationSystem::SetSettings(NavMeshSettings* s) {
    settings = s;
    meshDirty = true;
}

NavMesh* NavigationSystem::Mesh() {
    if (meshDirty) {
        Bake();
    }
    return mesh && mesh->Loaded() ? mesh.get() : nullptr;
}

void NavigationSystem::Bake() {
    // Cleared before any early return, so a failed bake is not tried again each frame but waits
    // for the next Invalidate, SetSettings or scene unload.
    meshDirty = false;
    lastError.clear();
    lastFromCache = false;
    mesh.reset();
    // The old mesh is gone, and the paths that return early below must leave the crowd without
    // one.
    crowd.SetMesh(nullptr);
    if (!settings) {
        return;
    }
    const std::string scene =
        GetWorld().ActiveSceneName().empty() ? std::string("(unnamed)") : GetWorld().ActiveSceneName();
    const NavBuildSettings bs = SanitizeSettings(settings->Settings(), "NavMeshSettings in scene " + scene);
    NavBuildInput input;
    for (const auto& s : Sources()) {
        s.fn(GetWorld(), input);
    }
    NavBakeOutcome out = BakeOrLoadCached(input, bs);
    auto m = std::make_unique<NavMesh>();
    if (out.error.empty() && !m->Load(out.data)) {
        out.error = "the baked data does not load";
    }
    if (!out.error.empty()) {
        lastError = "navigation: scene " + scene + ": " + out.error;
        Log::Error(lastError);
        return;
    }
    lastFromCache = out.fromCache;
    mesh = std::move(m);
    crowd.SetMesh(mesh.get());
}

uint32_t NavigationSystem::RequestPath(const glm::vec3& start, const glm::vec3& end, PathCallback callback) {
    const uint32_t id = nextRequest++;
    requests.push_back({id, start, end, std::move(callback)});
    return id;
}

void NavigationSystem::CancelPath(uint32_t id) {
    std::erase_if(requests, [id](const Request& r) { return r.id == id; });
    // The batch being answered must not change size under the loop in ProcessRequests. If one
    // callback cancels a later request in the batch, that entry stays and only loses its callback.
    for (auto& r : answering) {
        if (r.id == id) {
            r.callback = nullptr;
        }
    }
}

void NavigationSystem::RemoveAgent(NavMeshAgent& a) {
    std::erase(agents, &a);
}

void NavigationSystem::ProcessRequests() {
    if (requests.empty()) {
        return;
    }
    // At least one request is taken even when the limit is zero or negative. With the limit at 64,
    // a queue of 100 is answered as 64 now and 36 at the next frame.
    const size_t n = std::min(requests.size(), static_cast<size_t>(std::max(1, maxPathsPerFrame)));
    // Callbacks may ask for more paths: answer a batch taken out of the queue first.
    answering.assign(std::make_move_iterator(requests.begin()),
                     std::make_move_iterator(requests.begin() + static_cast<std::ptrdiff_t>(n)));
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(n));
    NavMesh* m = Mesh();
    for (auto& r : answering) {
        scratch.start = r.start;
        scratch.end = r.end;
        const NavPathStatus st = m ? m->FindPath(r.start, r.end, scratch.vectorPath) : NavPathStatus::NoMesh;
        scratch.error = st != NavPathStatus::Ok;
        scratch.errorText = scratch.error ? NavPathStatusText(st) : "";
        if (scratch.error) {
            scratch.vectorPath.clear();
        }
        if (r.callback) {
            // The result is one shared object, overwritten by the next answer; a callback must
            // copy what it wants to keep.
            r.callback(scratch);
        }
    }
    answering.clear();
}

void NavigationSystem::StepAgents(float dt) {
    if (agents.empty() || !Mesh()) {
        return;
    }
    // Three full passes: each agent prepares before the single crowd update, and none reads its
    // result until that is done.
    for (NavMeshAgent* a : agents) {
        a->BeforeCrowdStep();
    }
    crowd.Update(dt);
    for (NavMeshAgent* a : agents) {
        a->AfterCrowdStep(dt);
    }
}

void NavigationSystem::OnFrameBegin(World&) {
    ProcessRequests();
    StepAgents(Time::DeltaTime());
}

void NavigationSystem::OnSceneUnload(World&) {
    // Requests still queued are dropped without a call to their callbacks.
    requests.clear();
    meshDirty = true;
}

} // namespace dz
