#pragma once
// The rigid body component: makes its object (and the colliders on it and its descendants that
// have no nearer body) move under physics. Kinematic bodies follow their transform (or
// MovePosition/MoveRotation) and push dynamic ones; dynamic bodies write their transform after
// each step. Fields may be written at any time and apply at the next step; the setters apply at once.

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

namespace dz {

class Rigidbody final : public Component {
public:
    float mass = 1.0f;         // kg, > 0; bad values keep the last good mass
    float drag = 0.0f;         // per second: velocity shrinks by drag × dt each step (1/dt stops it)
    float angularDrag = 0.05f; // the same for spin
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    bool neverSleep = false;
    // Off: the colliders of this body touch nothing and stop no character mover, but rays,
    // sweeps and overlaps still find them (hit boxes that follow a figure's bones). Each such
    // body is then one less pair search and one less obstacle for every mover near it.
    bool detectCollisions = true;
    // Shown between steps: once the frame's steps have run, the transform is set to the pose
    // between the last two steps' poses that the time left over reaches, so what is drawn and
    // what a following camera reads move smoothly when frames and steps differ. position(),
    // rotation() and the velocities stay the physics state.
    bool interpolate = false;
    // Centre of mass in the object's frame; used when automaticCenterOfMass is off.
    bool automaticCenterOfMass = true;
    glm::vec3 centerOfMass{0.0f};

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const; // radians per second
    void SetAngularVelocity(const glm::vec3& w);
    glm::vec3 position() const; // the body's position (its object's, once stepped)
    glm::quat rotation() const;
    glm::vec3 worldCenterOfMass() const;
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

    void SetKinematic(bool on);
    void SetUseGravity(bool on);
    void SetMass(float kg);
    void SetFreezeRotation(bool all);
    void SetCenterOfMass(const glm::vec3& local);
    // Bodies sharing a non-zero group never meet (a figure's bones); 0, the default, meets all.
    void SetCollisionGroup(uint64_t group);
    uint64_t collisionGroup() const { return group; }

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                            ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float force, const glm::vec3& center, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);
    void MovePosition(const glm::vec3& p);
    void MoveRotation(const glm::quat& q);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<Rigidbody>& t);

    BodyId PhysicsId() const { return id.value; }
    uint64_t UserValue() const;
    static Rigidbody* FromUser(uint64_t user);
    // Engine side: applies direct field writes, follows the transform before a step, writes it after.
    void SyncBefore();
    void SyncAfter();
    // Engine side: sets the transform to the interpolated pose (fraction of a step in 0..1), and
    // back to the last step's pose before the next frame's steps, so physics-step code reads
    // and writes the physics state.
    void ShowInterpolated(float fraction);
    void ShowStepPose();

private:
    friend class Collider;
    friend class PhysicsSystem;
    void AttachColliders();
    PhysicsSystem* system = nullptr;
    PhysicsHandle id;
    uint64_t seenVersion = 0; // the transform version last read or written here
    // The poses of the last two steps, for interpolation; snapped together on a teleport.
    glm::vec3 lastPosition{0.0f}, stepPosition{0.0f};
    glm::quat lastRotation{1, 0, 0, 0}, stepRotation{1, 0, 0, 0};
    bool havePoses = false;
    uint64_t group = 0;
    struct Applied {
        float mass = 1, drag = 0, angularDrag = 0.05f;
        bool useGravity = true, isKinematic = false, fx = false, fy = false, fz = false, neverSleep = false;
        bool detectCollisions = true;
        bool automatic = true;
        glm::vec3 com{0.0f};
    } applied;
    int appliedLayer = -1; // the layer the backend has: asking it would touch its record each step
    void Remember();
};

} // namespace dz
