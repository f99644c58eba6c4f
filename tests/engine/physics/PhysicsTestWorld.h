#pragma once
// Small scene builders shared by the physics tests.

#include "engine/physics/PhysicsWorld.h"

#include <glm/gtc/quaternion.hpp>

namespace dz::test {

inline ColliderDesc Box(const glm::vec3& center, const glm::vec3& half,
                        const glm::quat& rot = glm::quat(1, 0, 0, 0)) {
    ColliderDesc d;
    d.shape.type = ShapeType::Box;
    d.shape.halfExtents = half;
    d.position = center;
    d.rotation = rot;
    return d;
}

inline ColliderDesc Sphere(const glm::vec3& center, float radius) {
    ColliderDesc d;
    d.shape.type = ShapeType::Sphere;
    d.shape.radius = radius;
    d.position = center;
    return d;
}

// A floor whose top face is at y = top.
inline ColliderId AddFloor(PhysicsWorld& w, float top = 0.0f, float half = 50.0f) {
    return w.CreateCollider(Box({0, top - 0.5f, 0}, {half, 0.5f, half}));
}

// A dynamic body with one box collider.
inline BodyId AddBoxBody(PhysicsWorld& w, const glm::vec3& pos, const glm::vec3& half, float mass = 1.0f,
                         ColliderId* collider = nullptr) {
    BodyDesc b;
    b.position = pos;
    b.mass = mass;
    BodyId id = w.CreateBody(b);
    ColliderDesc c = Box({0, 0, 0}, half);
    c.body = id;
    ColliderId cid = w.CreateCollider(c);
    if (collider) {
        *collider = cid;
    }
    return id;
}

} // namespace dz::test
