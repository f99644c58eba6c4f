#pragma once
// Steering along a list of waypoints: which waypoint is next, the velocity toward it, and when
// the end is reached. Distances are measured flat (x, z): the walker's own point may sit above the
// mesh (a capsule's centre).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace dz {

class PathWalker {
public:
    float endReachedDistance = 0.2f;       // m; nearer than this to the last waypoint is "reached"
    float pickNextWaypointDistance = 1.0f; // m; corners are cut once this near to them

    void SetPath(const std::vector<glm::vec3>& points);
    void Clear();
    bool HasPath() const { return !path.empty(); }
    bool ReachedEnd() const { return reachedEnd; }
    const std::vector<glm::vec3>& Path() const { return path; }
    size_t NextIndex() const { return next; }

    // Velocity (flat, units per second) for this frame; never steps past the end in dt.
    glm::vec3 Steer(const glm::vec3& position, float speed, float dt);
    // Flat length still to walk: to the next waypoint, then along the rest of the path.
    float RemainingDistance(const glm::vec3& position) const;

private:
    std::vector<glm::vec3> path;
    size_t next = 0;
    bool reachedEnd = false;
};

float FlatDistance(const glm::vec3& a, const glm::vec3& b);

// `now` turned about +y toward facing the flat direction of v, by at most maxDegrees.
glm::quat YawToward(const glm::quat& now, const glm::vec3& v, float maxDegrees);

} // namespace dz
