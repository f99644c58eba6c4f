#pragma once
// The crowd scene's layout from a fixed seed, shared by the engine-layer run and the floor.

#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace dz::bench {

struct CrowdLayout {
    struct Obstacle {
        glm::vec3 center;
        float yaw; // radians
    };
    struct Bullet {
        glm::vec3 origin, dir;
        float travelled;
    };
    std::vector<Obstacle> obstacles; // 2 x 2 x 2 m, centre at y = 1
    std::vector<glm::vec3> enemies;  // capsule centres (radius 0.4, height 1.8)
    std::vector<glm::vec3> pile;     // 1 m boxes
    std::vector<glm::quat> pileTurns;
    std::vector<Bullet> bullets;
    std::mt19937 rng{1234};

    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kBulletStep = 400.0f * kStep;
    static constexpr float kEnemySpeed = 4.0f;
    static constexpr float kGravity = 9.8f;
    static glm::vec3 Player() { return {0.0f, 1.5f, 0.0f}; }
    static glm::vec3 PileCenter() { return {8.6f, 0.0f, 8.6f}; }

    explicit CrowdLayout(int n);
    // A bullet restarting at the player point with a new direction.
    void Restart(Bullet& b);
};

} // namespace dz::bench
