#pragma once
// The level of the navigation scenes: a 200 x 200 m ground with its top at y = 0 and static
// 2 x 2 x 2 m boxes at random places and yaws, none within 6 m of the origin.

#include "engine/math/Random.h"
#include "engine/nav/NavMeshBuilder.h"

#include <vector>

namespace dz::bench {

struct BenchBox {
    glm::vec3 centre;
    float yaw;
};

inline std::vector<BenchBox> BenchObstacles(int count, float spread, uint64_t seed) {
    Random rng(seed);
    std::vector<BenchBox> boxes;
    while (static_cast<int>(boxes.size()) < count) {
        const glm::vec3 c(rng.Range(-spread, spread), 1.0f, rng.Range(-spread, spread));
        if (glm::length(glm::vec2(c.x, c.z)) < 6.0f) {
            continue;
        }
        boxes.push_back({c, rng.Range(0.0f, 360.0f)});
    }
    return boxes;
}

inline NavBuildInput BenchLevel(const std::vector<BenchBox>& boxes) {
    NavBuildInput in;
    in.AddBox({0, -0.5f, 0}, {100, 0.5f, 100});
    for (const auto& b : boxes) {
        in.AddBox(b.centre, {1, 1, 1}, b.yaw);
    }
    return in;
}

} // namespace dz::bench
