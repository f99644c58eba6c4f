#pragma once
// Navigation agents that steer around each other on one navigation mesh (Detour's crowd).

#include <glm/glm.hpp>

#include <vector>

class dtCrowd;

namespace dz {

class NavMesh;

struct NavAgentParams {
    float radius = 0.5f;         // m; agents keep this far apart
    float height = 2.0f;         // m
    float speed = 3.5f;          // m/s, top speed
    float acceleration = 8.0f;   // m/s²
    float angularSpeed = 120.0f; // degrees per second the facing turns toward the motion
    float stoppingDistance = 0;  // m; the agent stops this near to its destination
    bool avoidance = true;       // steer around other agents
};

class NavCrowd {
public:
    explicit NavCrowd(int maxAgents = 512, float maxAgentRadius = 2.0f);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Binds to a mesh (or none); agents are kept by index but re-added on the new mesh.
    void SetMesh(NavMesh* mesh);
    NavMesh* Mesh() const { return mesh; }

    // Index of the new agent, or -1 when the point is off the mesh or the crowd is full.
    int AddAgent(const glm::vec3& position, const NavAgentParams& params);
    void RemoveAgent(int agent);
    void SetParams(int agent, const NavAgentParams& params);
    const NavAgentParams& Params(int agent) const { return slots[static_cast<size_t>(agent)].params; }

    bool SetDestination(int agent, const glm::vec3& destination);
    void SetStopped(int agent, bool stopped);
    bool Stopped(int agent) const { return slots[static_cast<size_t>(agent)].stopped; }
    bool Warp(int agent, const glm::vec3& position);
    bool HasPath(int agent) const;

    void Update(float dt);

    glm::vec3 Position(int agent) const;
    glm::vec3 Velocity(int agent) const;
    glm::vec3 Destination(int agent) const { return slots[static_cast<size_t>(agent)].destination; }
    // Length still to walk along the planned corridor (straight-line when it is not planned yet).
    float RemainingDistance(int agent) const;
    int AgentCount() const;

private:
    struct Slot {
        bool used = false;
        int detourIndex = -1;
        NavAgentParams params;
        glm::vec3 destination{0};
        bool hasDestination = false;
        bool stopped = false;
        bool holding = false;      // within stopping distance: no longer pushed toward the target
        glm::vec3 lastPosition{0}; // kept for a re-add on another mesh
    };
    void Apply(Slot& s);
    void RequestTarget(Slot& s);
    dtCrowd* crowd = nullptr;
    NavMesh* mesh = nullptr;
    int maxAgents;
    float maxRadius;
    std::vector<Slot> slots;
};

} // namespace dz
