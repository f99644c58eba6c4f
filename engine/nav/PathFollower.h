#pragma once
// Keeps walking to a target object along planned paths, re-planning every repathRate seconds
// (the re-plans of many followers fall on different frames). It moves the object's character
// mover with the simple move when the object has one (through the mover driver the physics
// side installs), else the transform itself.

#include "engine/core/Component.h"
#include "engine/nav/PathWalker.h"

#include <vector>

namespace dz {

class NavigationSystem;

class PathFollower : public Component {
public:
    Ref<GameObject> target;                // walked to; none holds the follower
    float speed = 3.0f;                    // m/s; 0 stops it
    bool canMove = true;                   // false: no moves at all (the owner may move the mover itself)
    float rotationSpeed = 360.0f;          // degrees per second the facing turns toward the walk
    float endReachedDistance = 0.2f;       // m
    float pickNextWaypointDistance = 1.0f; // m
    float repathRate = 0.5f;               // s between re-plans

    static void Reflect(TypeBuilder<PathFollower>& t);

    bool reachedEndOfPath() const { return walker.ReachedEnd(); }
    float remainingDistance() const;
    bool hasPath() const { return walker.HasPath(); }
    glm::vec3 velocity() const { return lastVelocity; }
    const std::vector<glm::vec3>& Path() const { return walker.Path(); }
    // Plans again now.
    void SearchPath();

    // Moves the object's character mover by a velocity (units per second) for this frame;
    // returns false when the object has none, so the transform is moved instead.
    using MoverDriver = bool (*)(GameObject& object, const glm::vec3& velocity);
    static void SetMoverDriver(MoverDriver driver);

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    NavigationSystem* system = nullptr;
    PathWalker walker;
    float untilRepath = 0;
    bool planned = false; // a plan was tried since creation
    glm::vec3 lastVelocity{0};
    std::vector<glm::vec3> scratch;
};

} // namespace dz
