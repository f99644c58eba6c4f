#pragma once
// Plain data shared by the physics backend (PhysicsWorld), the character mover and the components.
// Everything is in world units: metres, seconds, kilograms; angles in degrees.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace dz {

// Handles into a PhysicsWorld. 0 is "none". A handle of a removed item never comes back to life:
// slots are reused with a new generation in the upper bits.
using ColliderId = uint32_t;
using BodyId = uint32_t;
using JointId = uint32_t;
using MoverId = uint32_t;

constexpr int kPhysicsLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;
// Layer 2 ignores ray casts; the default mask of ray queries leaves it out.
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kDefaultRayLayers = ~(1u << kIgnoreRaycastLayer);

enum class ForceMode {
    Force,          // dv = F / m * dt, applied at the next step
    Acceleration,   // dv = a * dt, applied at the next step
    Impulse,        // dv = J / m, at once
    VelocityChange, // dv = v, at once
};

enum class ShapeType { Box, Sphere, Capsule, Convex, Mesh, Heightfield };

// A collider's geometry in its own frame (scale already applied).
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f}; // box
    float radius = 0.5f;         // sphere, capsule
    float height = 2.0f;         // capsule: total height including both caps, along local y
    // Convex: the hull's points. Mesh: triangle vertices and three indices per triangle.
    std::vector<glm::vec3> points;
    std::vector<uint32_t> indices;
    // Heightfield: rows along z, columns along x, heights[row * columns + column] in units; the
    // grid spans size.x by size.z with its first sample at the collider's origin (not centred).
    int columns = 0;
    int rows = 0;
    std::vector<float> heights;
    glm::vec3 size{0.0f};
};

struct ColliderDesc {
    ShapeDesc shape;
    // Pose: world pose for a collider without a body, or pose relative to the body's origin.
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    BodyId body = 0;
    bool trigger = false;
    bool enabled = true;
    int layer = 0;
    float friction = 0.6f;
    float bounce = 0.0f;
    uint64_t user = 0; // opaque, handed back in hits and notifications
};

struct BodyDesc {
    glm::vec3 position{0.0f}; // the body's origin (its object's position)
    glm::quat rotation{1, 0, 0, 0};
    float mass = 1.0f; // > 0
    float drag = 0.0f; // linear: v *= max(0, 1 - drag * dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    bool neverSleep = false;
    // Off: its colliders take part in no contact and stop no mover; rays, sweeps and overlaps
    // still find them (a figure's hit boxes: shot at, never bumped into).
    bool detectCollisions = true;
    // Centre of mass in the body's frame; when not set, the centre of its solid colliders.
    bool hasCenterOfMass = false;
    glm::vec3 centerOfMass{0.0f};
    int layer = 0;
    uint64_t user = 0;
    // Bodies sharing a non-zero group never meet, solid or trigger: the bones of one figure,
    // whose pieces overlap at every joint and would otherwise touch each other all the time.
    uint64_t group = 0;
};

struct QueryFilter {
    uint32_t layerMask = kAllLayers;
    bool hitTriggers = true;
};

struct QueryHit {
    ColliderId collider = 0;
    BodyId body = 0;
    MoverId mover = 0;
    uint64_t colliderUser = 0;
    uint64_t bodyUser = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f}; // points from the second collider of the pair toward the first
    float separation = 0.0f;
    float impulse = 0.0f;
};

enum class ContactPhase { Enter, Stay, Exit };

// One notification for a pair of colliders (either may be a mover's capsule). For a collision,
// the contacts of the step and the relative velocity (first minus second, before the step) at
// the first contact are given; exits carry no contacts.
struct ContactEvent {
    ContactPhase phase = ContactPhase::Enter;
    bool trigger = false;
    ColliderId colliderA = 0, colliderB = 0; // 0 when that side is a mover
    MoverId moverA = 0, moverB = 0;
    BodyId bodyA = 0, bodyB = 0;
    uint64_t userA = 0, userB = 0;         // collider (or mover) user values
    uint64_t bodyUserA = 0, bodyUserB = 0; // body user values
    glm::vec3 relativeVelocity{0.0f};
    float impulse = 0.0f; // total over the contacts
    int contactCount = 0;
    ContactPoint contacts[4];
};

// Bounds in world space.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
};

} // namespace dz
