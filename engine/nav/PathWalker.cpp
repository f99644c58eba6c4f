/*
 * Walks a list of waypoints: SetPath stores the points, then Steer takes the current position,
 * advances the next index and returns a flat velocity. No position is kept here, so the caller
 * applies that velocity itself. RemainingDistance measures from the index Steer last left.
 */
#include "engine/nav/PathWalker.h"

#include <algorithm>
#include <cmath>

namespace dz {

float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

glm::quat YawToward(const glm::quat& now, const glm::vec3& v, float maxDegrees) {
    if (glm::length(glm::vec2(v.x, v.z)) < 1e-6f || !(maxDegrees > 0)) {
        return now;
    }
    const glm::quat want = glm::angleAxis(std::atan2(v.x, v.z), glm::vec3(0, 1, 0));
    const float angle = glm::degrees(glm::angle(glm::inverse(now) * want));
    // 90 degrees off with 6 allowed slerps by 6 / 90; the tiny-angle test keeps the divisor away
    // from zero.
    return angle <= maxDegrees || angle < 1e-3f ? want : glm::slerp(now, want, maxDegrees / angle);
}

void PathWalker::SetPath(const std::vector<glm::vec3>& points) {
    path.assign(points.begin(), points.end());
    // The first point is where the walker stood when the path was planned.
    next = path.size() > 1 ? 1 : 0;
    reachedEnd = false;
}

void PathWalker::Clear() {
    path.clear();
    next = 0;
    reachedEnd = false;
}

glm::vec3 PathWalker::Steer(const glm::vec3& position, float speed, float dt) {
    if (path.empty()) {
        return glm::vec3(0);
    }
    // Stops at the last waypoint, so next stays a valid index.
    while (next + 1 < path.size() && FlatDistance(position, path[next]) < pickNextWaypointDistance) {
        ++next;
    }
    const glm::vec3& goal = path[next];
    const float d = FlatDistance(position, goal);
    const bool last = next + 1 == path.size();
    if (last && d <= endReachedDistance) {
        reachedEnd = true;
        return glm::vec3(0);
    }
    // A walker pushed away from the end counts as walking again.
    reachedEnd = false;
    if (d < 1e-6f || !(speed > 0)) {
        return glm::vec3(0);
    }
    float v = speed;
    if (last && dt > 0) {
        // With 0.3 m left and dt 0.1 the speed is capped at 3, which lands on the end.
        v = std::min(v, d / dt);
    }
    return glm::vec3(goal.x - position.x, 0, goal.z - position.z) * (v / d);
}

float PathWalker::RemainingDistance(const glm::vec3& position) const {
    if (path.empty()) {
        return 0;
    }
    float sum = FlatDistance(position, path[next]);
    for (size_t i = next + 1; i < path.size(); ++i) {
        sum += FlatDistance(path[i - 1], path[i]);
    }
    return sum;
}

} // namespace dz
