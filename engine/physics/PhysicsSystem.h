#pragma once
// The physics module's place in the frame. Each physics step: bodies and colliders pick up what
// game code changed (transforms of kinematic bodies and static colliders, fields written
// directly), the backend steps, dynamic bodies write their transforms, and then trigger and
// collision calls go to the components of each collider's object and of its body's object.
// Gravity and the layer collision matrix are engine-wide (they survive scene loads).

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

#include <vector>

namespace dz {

class CharacterMover;
class Collider;
class Joint;
class Rigidbody;

class PhysicsSystem final : public WorldSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // The world's physics system; one is added (and kept for the program's life) if it has none.
    static PhysicsSystem& For(World& world);
    PhysicsWorld& Backend() { return backend; }

    void OnPhysicsSimulate(World& world, float fixedDt) override;
    void OnPhysicsNotify(World& world) override;
    void OnPhysicsDone(World& world) override;
    void OnFrameBegin(World& world) override;

    // Hands out exits owed by colliders switched off or destroyed just now (before they go).
    void DeliverPendingExits();
    void Deliver(const ContactEvent& e);

    // Engine-wide settings, applied to every physics system.
    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& g);
    static void SetLayerCollision(int a, int b, bool collide);
    static bool LayersCollide(int a, int b);

    // Registries of live components (engine side).
    void Add(Rigidbody* b) { bodies.push_back(b); }
    void Remove(Rigidbody* b);
    void Add(Collider* c) { colliders.push_back(c); }
    void Remove(Collider* c);
    void Add(Joint* j) { joints.push_back(j); }
    void Remove(Joint* j);

private:
    PhysicsWorld backend;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders; // movers included
    std::vector<Joint*> joints;
    std::vector<ContactEvent> exits;
    std::vector<std::vector<Ref<Component>>> scratch;
    size_t depth = 0;
};

} // namespace dz
