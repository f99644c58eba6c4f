#pragma once
// A world's navigation: the mesh baked (or loaded from the cache) from the level's geometry with
// the scene's NavMeshSettings, path requests answered at the start of the next frame, and the
// crowd of navigation agents, stepped at frame begin.
//
// Level geometry comes from geometry sources: functions that add the world's static walkable
// and blocking triangles (static colliders, terrain) to the bake input.

#include "engine/core/AttachedSystem.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dz {

class NavMeshSettings;
class NavMeshAgent;
class PathFollower;

struct PathResult {
    bool error = false;
    std::string errorText;
    std::vector<glm::vec3> vectorPath; // start to end, when there is no error
    glm::vec3 start{0}, end{0};
};
using PathCallback = std::function<void(const PathResult&)>;

using NavGeometrySource = std::function<void(World&, NavBuildInput&)>;

class NavigationSystem final : public AttachedSystem<NavigationSystem> {
public:
    explicit NavigationSystem(World& w);
    ~NavigationSystem() override;

    // Adds a source for every world; returns an id for RemoveGeometrySource.
    static int AddGeometrySource(NavGeometrySource source);
    static void RemoveGeometrySource(int id);

    void SetSettings(NavMeshSettings* settings);
    // Marks the mesh for a new bake (level geometry changed).
    void Invalidate() { meshDirty = true; }
    // The baked mesh, baking it first when needed; null when the scene asks for no navigation
    // or has no walkable ground (logged once per bake).
    NavMesh* Mesh();
    NavCrowd& Crowd() { return crowd; }
    const std::string& LastError() const { return lastError; }
    bool LastBakeFromCache() const { return lastFromCache; }

    // Path requests, answered in request order at the next frame begin.
    uint32_t RequestPath(const glm::vec3& start, const glm::vec3& end, PathCallback callback);
    void CancelPath(uint32_t id);
    int maxPathsPerFrame = 64;

    void AddAgent(NavMeshAgent& a) { agents.push_back(&a); }
    void RemoveAgent(NavMeshAgent& a);

    void OnFrameBegin(World& world) override;
    void OnSceneUnload(World& world) override;

private:
    struct Request {
        uint32_t id;
        glm::vec3 start, end;
        PathCallback callback;
    };
    void Bake();
    void ProcessRequests();
    void StepAgents(float dt);

    NavMeshSettings* settings = nullptr;
    std::unique_ptr<NavMesh> mesh;
    NavCrowd crowd;
    bool meshDirty = true;
    std::string lastError;
    bool lastFromCache = false;
    std::vector<Request> requests;
    std::vector<Request> answering;
    uint32_t nextRequest = 1;
    std::vector<NavMeshAgent*> agents;
    PathResult scratch;
};

} // namespace dz
