#pragma once
// What physics hands to game code: ray and cast hits, collisions, and the mover's hit calls.

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

#include <glm/vec3.hpp>

namespace dz {

// Components travel through the backend as their handle packed into its opaque user value.
inline uint64_t PackHandle(Handle h) {
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
}
inline Handle UnpackHandle(uint64_t v) {
    return Handle{static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v & 0xffffffffu)};
}

class CharacterMover;
class Collider;
class Rigidbody;

// A query hit. `collider` is what was hit (a character mover counts: it is a collider),
// `gameObject` its object, `rigidbody` the body it belongs to (maybe on an ancestor).
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Rigidbody> rigidbody;
    Transform* transform() const { return gameObject ? &gameObject->transform : nullptr; }
};

struct CollisionContact {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f}; // out of the other collider, toward the one receiving the call
    float separation = 0.0f;
};

// Given to OnCollisionEnter/Stay/Exit of the components on one side: everything names the other
// side. relativeVelocity is this side's velocity minus the other's at the first contact, taken
// before the step resolved it; impulse is the total the step applied (zero on exit).
struct Collision {
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Rigidbody> rigidbody;
    Ref<Collider> thisCollider;
    glm::vec3 relativeVelocity{0.0f};
    float impulse = 0.0f;
    int contactCount = 0;
    CollisionContact contacts[4];
    Transform* transform() const { return gameObject ? &gameObject->transform : nullptr; }
};

// One hit call of a character mover's move, made after the move to the components on the
// mover's object. moveLength is how far the mover had gone in that move when it touched.
struct MoverHit {
    Ref<CharacterMover> mover;
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Rigidbody> rigidbody;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 moveDirection{0.0f};
    float moveLength = 0.0f;
    Transform* transform() const { return gameObject ? &gameObject->transform : nullptr; }
};

} // namespace dz
