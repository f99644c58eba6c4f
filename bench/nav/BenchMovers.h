#pragma once
// Character movers for the followers scene, on the physics backend directly (kept in a source of
// their own: the backend's headers are not mixed with the object model's).

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace dz::bench {

struct BenchBox;

class BenchMovers {
public:
    // A world with the ground and the boxes as static colliders.
    explicit BenchMovers(const std::vector<BenchBox>& boxes);
    ~BenchMovers();
    int Add(const glm::vec3& centre, float radius, float height);
    // The simple move: a velocity in units per second, gravity added; returns the new centre.
    glm::vec3 SimpleMove(int mover, const glm::vec3& velocity, float dt);

private:
    struct Impl;
    Impl* impl;
};

} // namespace dz::bench
