#pragma once
// A baked navigation mesh and the queries on it: nearest walkable point and straightened paths.
// One query object per mesh; use it from one thread.

#include "engine/nav/NavMeshBuilder.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace dz {

enum class NavPathStatus {
    Ok,      // the path reaches the end point
    Partial, // the end cannot be reached; the path ends at the nearest reachable point
    StartOffMesh,
    EndOffMesh,
    NoMesh,
};

const char* NavPathStatusText(NavPathStatus s);

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Takes Detour tile data (from BuildNavMeshData or the cache); false when it is not valid.
    bool Load(const std::vector<uint8_t>& tileData);
    bool Loaded() const { return mesh != nullptr; }
    int PolygonCount() const;

    // How far from the mesh (half size of the search box, metres) a point may be and still snap.
    glm::vec3 searchExtents{2.0f, 4.0f, 2.0f};

    // Waypoints from start to end into `out` (start and end snapped onto the mesh). On a status
    // other than Ok or Partial, `out` is empty.
    NavPathStatus FindPath(const glm::vec3& start, const glm::vec3& end, std::vector<glm::vec3>& out);
    // Nearest walkable point within maxDistance of p.
    bool SamplePosition(const glm::vec3& p, float maxDistance, glm::vec3& hit);

    dtNavMesh* Detour() { return mesh; }
    const dtQueryFilter& Filter() const { return *filter; }

private:
    void Free();
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::unique_ptr<dtQueryFilter> filter;
    std::vector<unsigned int> polys; // scratch corridor (dtPolyRef is 32-bit here)
    std::vector<float> straight;     // scratch straight-path points
};

} // namespace dz
