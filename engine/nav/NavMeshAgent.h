#pragma once
// A navigation agent on the world's mesh: walks to a destination at its speed and acceleration,
// turns toward its motion, stops short by its stopping distance and steers around other agents.
// It moves the transform itself; writing the transform's position warps it.

#include "engine/core/Component.h"
#include "engine/nav/NavCrowd.h"

namespace dz {

class NavigationSystem;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;          // m/s
    float angularSpeed = 120.0f; // degrees per second
    float acceleration = 8.0f;   // m/s²
    float stoppingDistance = 0;  // m
    float radius = 0.5f;         // m
    float height = 2.0f;         // m
    bool obstacleAvoidance = true;
    bool updateRotation = true;

    static void Reflect(TypeBuilder<NavMeshAgent>& t);

    bool SetDestination(const glm::vec3& destination);
    glm::vec3 destination() const { return wantedDestination; }
    bool isStopped() const { return stoppedFlag; }
    void SetStopped(bool stopped);
    void Stop() { SetStopped(true); }
    void Resume() { SetStopped(false); }
    glm::vec3 velocity() const;
    float remainingDistance() const;
    bool hasPath() const;
    bool Warp(const glm::vec3& position);
    bool isOnNavMesh() const { return agent >= 0; }

    // Nearest walkable point within maxDistance of p on this world's mesh.
    static bool SamplePosition(World& world, const glm::vec3& p, float maxDistance, glm::vec3& hit);

    // Called by the navigation system around each crowd step.
    void BeforeCrowdStep();
    void AfterCrowdStep(float dt);

    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    NavAgentParams Params() const;
    void Leave();

    NavigationSystem* system = nullptr;
    int agent = -1;
    glm::vec3 wantedDestination{0};
    bool hasDestination = false;
    bool stoppedFlag = false;
    glm::vec3 lastWritten{0};
    NavAgentParams applied;
};

} // namespace dz
