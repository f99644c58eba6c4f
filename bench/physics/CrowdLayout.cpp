/*
 * Builds the whole scene in the constructor: obstacles, enemies, crates, then bullets. They draw
 * from one generator in that order, so an added or moved draw changes everything after it.
 * Choosing enemies by n draws nothing, so the pile and the first bullets do not depend on n.
 */
#include "bench/physics/CrowdLayout.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace dz::bench {

namespace {

bool InPileSquare(float x, float z, float margin) {
    return std::fabs(x - 8.6f) < 5.0f + margin && std::fabs(z - 8.6f) < 5.0f + margin;
}

} // namespace

CrowdLayout::CrowdLayout(int n) {
    std::uniform_real_distribution<float> coord(-60.0f, 60.0f), turn(0.0f, 6.2831853f);
    // Rejected positions are drawn again until there are 200; boxes may overlap one another.
    while (obstacles.size() < 200) {
        float x = coord(rng), z = coord(rng);
        if (std::hypot(x, z) < 6.0f || InPileSquare(x, z, 0.0f)) {
            continue;
        }
        obstacles.push_back({{x, 1.0f, z}, turn(rng)});
    }
    // Enemies on a jittered 2 m grid in the ring 10..60 m, clear of obstacles and the pile.
    std::vector<glm::vec2> spots;
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    for (float x = -60; x <= 60; x += 2) {
        for (float z = -60; z <= 60; z += 2) {
            glm::vec2 p(x + jitter(rng), z + jitter(rng));
            float r = glm::length(p);
            if (r < 10.0f || r > 60.0f || InPileSquare(p.x, p.y, 0.5f)) {
                continue;
            }
            bool clear = true;
            for (const Obstacle& o : obstacles) {
                // 1.42 m covers the half diagonal of a 2 m box (1.414), so the 2 m clearance holds
                // at any yaw.
                clear &= glm::length(glm::vec2(o.center.x, o.center.z) - p) > 2.0f + 1.42f;
            }
            if (clear) {
                spots.push_back(p);
            }
        }
    }
    std::shuffle(spots.begin(), spots.end(), rng);
    // n is an upper limit: with fewer clear spots, fewer enemies are made.
    for (int i = 0; i < n && i < static_cast<int>(spots.size()); ++i) {
        // Half height 0.9 plus the 0.08 skin plus 1 cm of air above the ground.
        enemies.push_back({spots[i].x, 0.9f + 0.08f + 0.01f, spots[i].y});
    }
    // The pile: 5 x 5 x 4 boxes 1.3 m apart, layers from 3 m up every 1.5 m.
    for (int layer = 0; layer < 4; ++layer) {
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                pile.push_back({8.6f + (i - 2) * 1.3f, 3.0f + layer * 1.5f, 8.6f + (j - 2) * 1.3f});
                glm::vec3 axis =
                    glm::normalize(glm::vec3(coord(rng), coord(rng), coord(rng)) + glm::vec3(0.01f));
                pileTurns.push_back(glm::angleAxis(turn(rng), axis));
            }
        }
    }
    std::uniform_real_distribution<float> start(0.0f, 100.0f);
    bullets.resize(200);
    for (Bullet& b : bullets) {
        Restart(b);
        // Spreads the bullets along their paths, so they do not all reach the range limit in the
        // same frame.
        b.travelled = start(rng);
        b.origin += b.dir * b.travelled;
    }
}

void CrowdLayout::Restart(Bullet& b) {
    std::uniform_real_distribution<float> yaw(0.0f, 6.2831853f), pitch(-0.12f, 0.02f);
    float y = yaw(rng), p = pitch(rng);
    b.origin = Player();
    // A unit vector, so adding dir times a distance moves the bullet by just that distance. Yaw 0
    // points along +z.
    b.dir = {std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y)};
    b.travelled = 0.0f;
}

} // namespace dz::bench
