/*
 * Walks character movers through a physics world of static boxes. Add returns an index, and
 * SimpleMove uses it to look up both the mover's id and its fall speed, so the two vectors must
 * grow together.
 */
#include "bench/nav/BenchMovers.h"

#include "bench/nav/NavBenchLevel.h"
#include "engine/physics/PhysicsWorld.h"

namespace dz::bench {

struct BenchMovers::Impl {
    PhysicsWorld physics;
    std::vector<MoverId> movers;
    std::vector<float> fall;
};

BenchMovers::BenchMovers(const std::vector<BenchBox>& boxes) : impl(new Impl) {
    ColliderDesc ground;
    ground.shape.type = ShapeType::Box;
    ground.shape.halfExtents = {100, 0.5f, 100};
    // Centred half a unit down with a half height of 0.5, so the top face lies at y = 0.
    ground.position = {0, -0.5f, 0};
    impl->physics.CreateCollider(ground);
    for (const auto& b : boxes) {
        ColliderDesc d;
        d.shape.type = ShapeType::Box;
        d.shape.halfExtents = {1, 1, 1};
        d.position = b.centre;
        d.rotation = glm::angleAxis(glm::radians(b.yaw), glm::vec3(0, 1, 0));
        impl->physics.CreateCollider(d);
    }
}

BenchMovers::~BenchMovers() {
    delete impl;
}

int BenchMovers::Add(const glm::vec3& centre, float radius, float height) {
    MoverDesc md;
    md.position = centre;
    md.radius = radius;
    md.height = height;
    impl->movers.push_back(impl->physics.CreateMover(md));
    impl->fall.push_back(0);
    return static_cast<int>(impl->movers.size() - 1);
}

glm::vec3 BenchMovers::SimpleMove(int mover, const glm::vec3& v, float dt) {
    const MoverId id = impl->movers[static_cast<size_t>(mover)];
    float& fall = impl->fall[static_cast<size_t>(mover)];
    // On the ground the speed restarts at -1, so each move still presses down; in the air it
    // accumulates, with dt = 0.1 giving -1, -1.98, -2.96. The caller's v.y is ignored.
    fall = impl->physics.IsGrounded(id) ? -1.0f : fall - 9.8f * dt;
    impl->physics.Move(id, glm::vec3(v.x, fall, v.z) * dt, dt);
    return impl->physics.MoverPosition(id);
}

} // namespace dz::bench
