#pragma once
// The scene's request for navigation: one per scene, with the agent size and bake resolution.
// The mesh is baked (or read from the cache) when first needed after the scene loads.

#include "engine/core/Component.h"
#include "engine/nav/NavMeshBuilder.h"

#include <functional>

namespace dz {

class NavigationSystem;
struct PathResult;

class NavMeshSettings : public Component {
public:
    float agentRadius = 0.5f;   // m
    float agentHeight = 2.0f;   // m
    float agentClimb = 0.4f;    // m, highest step walked up
    float agentSlope = 45.0f;   // degrees, steepest walkable slope
    float cellSize = 0.3f;      // m, bake resolution across
    float cellHeight = 0.2f;    // m, bake resolution up
    bool fastPartition = false; // monotone regions: a quicker bake, thinner polygons

    static void Reflect(TypeBuilder<NavMeshSettings>& t);
    NavBuildSettings Settings() const;
    // Asks for a new bake (after changing the values or the level).
    void Rebake();

    void OnCreate() override;
    void OnDestroy() override;

private:
    NavigationSystem* system = nullptr;
};

// A request for a path from a start to an end point, answered through a callback at the next
// frame begin (the path requester of path-following enemies).
class PathRequester : public Component {
public:
    static void Reflect(TypeBuilder<PathRequester>&) {}
    // The callback gets a result with an error flag and, without error, the waypoints. A new
    // request replaces one still pending from this requester.
    void StartPath(const glm::vec3& start, const glm::vec3& end,
                   std::function<void(const PathResult&)> callback);
    void CancelCurrentPathRequest();
    bool IsDone() const { return pending == 0; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    NavigationSystem* system = nullptr;
    uint32_t pending = 0;
};

} // namespace dz
