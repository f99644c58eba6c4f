#pragma once
// The physics backend on Bullet: bodies, colliders, layers, joints, queries, character movers and
// the notifications of each step. It knows nothing of game objects; the components in
// engine/physics wrap it. One world is used from one thread.

#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace dz {

// Settings of a character mover. Position is the capsule's centre in world space.
struct MoverDesc {
    glm::vec3 position{0.0f};
    float radius = 0.5f;            // > 0
    float height = 2.0f;            // total, caps included; raised to 2 * radius when smaller
    float slopeLimit = 45.0f;       // degrees; steeper ground is not walked up
    float stepOffset = 0.3f;        // steps up to this height are climbed
    float skinWidth = 0.08f;        // gap kept to what the capsule touches
    float minMoveDistance = 0.001f; // shorter moves do not move (they refresh the flags)
    int layer = 0;
    bool enabled = true;
    uint64_t user = 0;
    // As BodyDesc::group: a figure's walking capsule never meets (nor passes through) its own bones.
    uint64_t group = 0;
};

enum MoverFlags : uint8_t { kMoverNone = 0, kMoverSides = 1, kMoverAbove = 2, kMoverBelow = 4 };

// What a move touched; one record per touched collider (or other mover), in the order touched.
struct MoverHitInfo {
    ColliderId collider = 0;
    MoverId mover = 0; // another mover's capsule
    BodyId body = 0;
    uint64_t user = 0; // the collider's (or mover's) user value
    uint64_t bodyUser = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 moveDirection{0.0f}; // the asked displacement, normalised
    float moveLength = 0.0f;       // how far the mover had gone in this move when it touched
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // World settings.
    void SetGravity(const glm::vec3& g);
    glm::vec3 Gravity() const;
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;
    // Contacts between these two colliders (or a collider and a mover: pass the mover's id with
    // moverB) are ignored while set.
    void IgnoreCollision(ColliderId a, ColliderId b, bool ignore = true);
    void IgnoreMoverCollision(ColliderId a, MoverId b, bool ignore = true);

    // Bodies.
    BodyId CreateBody(const BodyDesc& desc);
    void DestroyBody(BodyId id);
    bool IsBody(BodyId id) const;
    void SetBodyPose(BodyId id, const glm::vec3& position, const glm::quat& rotation); // teleport
    glm::vec3 BodyPosition(BodyId id) const;
    glm::quat BodyRotation(BodyId id) const;
    void SetMass(BodyId id, float mass);
    float Mass(BodyId id) const;
    void SetDrag(BodyId id, float drag);
    float Drag(BodyId id) const;
    void SetAngularDrag(BodyId id, float drag);
    float AngularDrag(BodyId id) const;
    void SetUseGravity(BodyId id, bool on);
    bool UseGravity(BodyId id) const;
    void SetKinematic(BodyId id, bool on);
    bool IsKinematic(BodyId id) const;
    void SetFreezeRotation(BodyId id, bool x, bool y, bool z);
    void SetCenterOfMass(BodyId id, const glm::vec3& local);
    void ResetCenterOfMass(BodyId id);
    glm::vec3 CenterOfMass(BodyId id) const; // in the body's frame
    glm::vec3 WorldCenterOfMass(BodyId id) const;
    void SetVelocity(BodyId id, const glm::vec3& v);
    glm::vec3 Velocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, const glm::vec3& w); // radians per second
    glm::vec3 AngularVelocity(BodyId id) const;
    glm::vec3 PointVelocity(BodyId id, const glm::vec3& worldPoint) const;
    void AddForce(BodyId id, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(BodyId id, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyId id, const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(BodyId id, const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(BodyId id, const glm::vec3& force, const glm::vec3& position,
                            ForceMode mode = ForceMode::Force);
    // Magnitude force * (1 - d / radius) at the body's collider point nearest the centre (d its
    // distance), along the direction from the centre lowered by upwardsModifier to that point.
    void AddExplosionForce(BodyId id, float force, const glm::vec3& center, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: reach this pose at the end of the next step, pushing what is in the way.
    void MovePosition(BodyId id, const glm::vec3& position);
    void MoveRotation(BodyId id, const glm::quat& rotation);
    bool IsSleeping(BodyId id) const;
    void Sleep(BodyId id);
    void WakeUp(BodyId id);
    void SetNeverSleep(BodyId id, bool on);
    // The layer its solid colliders meet others on (each collider keeps its own for queries).
    void SetBodyLayer(BodyId id, int layer);
    // See BodyDesc::group; the body's pairs and its triggers' are filtered again at once.
    void SetBodyGroup(BodyId id, uint64_t group);
    void SetDetectCollisions(BodyId id, bool on);
    uint64_t BodyUser(BodyId id) const;

    // Colliders.
    ColliderId CreateCollider(const ColliderDesc& desc);
    void DestroyCollider(ColliderId id);
    bool IsCollider(ColliderId id) const;
    // World pose for a collider without a body, pose in the body's frame otherwise.
    void SetColliderPose(ColliderId id, const glm::vec3& position, const glm::quat& rotation);
    void SetShape(ColliderId id, const ShapeDesc& shape);
    void SetTrigger(ColliderId id, bool trigger);
    bool IsTrigger(ColliderId id) const;
    void SetEnabled(ColliderId id, bool enabled);
    bool IsEnabled(ColliderId id) const;
    void SetLayer(ColliderId id, int layer);
    int Layer(ColliderId id) const;
    void SetMaterial(ColliderId id, float friction, float bounce);
    Aabb Bounds(ColliderId id) const;
    BodyId ColliderBody(ColliderId id) const;
    uint64_t ColliderUser(ColliderId id) const;
    // Heightfield colliders: a changed height grid (same size) rebuilt in place.
    void SetHeights(ColliderId id, const std::vector<float>& heights);

    // Joints between a body and another body (or the world when b is 0). Angles in degrees.
    JointId CreateHingeJoint(BodyId a, BodyId b, const glm::vec3& worldAnchor, const glm::vec3& worldAxis,
                             bool useLimits = false, float lowerDeg = 0.0f, float upperDeg = 0.0f);
    JointId CreateConeTwistJoint(BodyId a, BodyId b, const glm::vec3& worldAnchor,
                                 const glm::vec3& worldTwistAxis, float swing1Deg, float swing2Deg,
                                 float twistDeg);
    JointId CreateFixedJoint(BodyId a, BodyId b);
    void DestroyJoint(JointId id);
    bool IsJoint(JointId id) const;

    // Character movers.
    MoverId CreateMover(const MoverDesc& desc);
    void DestroyMover(MoverId id);
    bool IsMover(MoverId id) const;
    void SetMoverPosition(MoverId id, const glm::vec3& center); // teleport
    glm::vec3 MoverPosition(MoverId id) const;
    void SetMoverShape(MoverId id, float radius, float height);
    void SetMoverSettings(MoverId id, float slopeLimit, float stepOffset, float skinWidth,
                          float minMoveDistance);
    void SetMoverEnabled(MoverId id, bool enabled);
    void SetMoverLayer(MoverId id, int layer);
    void SetMoverGroup(MoverId id, uint64_t group);
    const MoverDesc& MoverSettings(MoverId id) const;
    // Moves by displacement over frameTime seconds, sliding along what it hits; returns the flags.
    // Without keepHits the move's hits are not recorded (LastMoveHits is then empty): nobody
    // listens to most of a crowd's touches.
    uint8_t Move(MoverId id, const glm::vec3& displacement, float frameTime, bool keepHits = true);
    uint8_t MoverFlagsOf(MoverId id) const;
    bool IsGrounded(MoverId id) const;
    glm::vec3 MoverVelocity(MoverId id) const;
    const std::vector<MoverHitInfo>& LastMoveHits(MoverId id) const;

    // The simulation step and its notifications (collected after the step; valid until the next).
    void Step(float dt);
    const std::vector<ContactEvent>& Events() const;
    // Exits owed by colliders disabled or destroyed since the last step, handed out now instead
    // of at the next step (used when the receiver is about to go away).
    void TakePendingExits(std::vector<ContactEvent>& out);

    // Queries. Hits on triggers unless the filter says otherwise; a query that starts inside a
    // collider (or on its surface) does not report it.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, QueryHit* hit,
                 const QueryFilter& filter = {}) const;
    bool Linecast(const glm::vec3& from, const glm::vec3& to, QueryHit* hit,
                  const QueryFilter& filter = {}) const;
    int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                   std::vector<QueryHit>& hits, const QueryFilter& filter = {}) const;
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    QueryHit* hit, const QueryFilter& filter = {}) const;
    int SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                      std::vector<QueryHit>& hits, const QueryFilter& filter = {}) const;
    bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                     const glm::vec3& direction, float maxDistance, QueryHit* hit,
                     const QueryFilter& filter = {}) const;
    // Overlaps list each touched collider (or mover) once, nearest first, then by creation.
    int OverlapSphere(const glm::vec3& center, float radius, std::vector<QueryHit>& hits,
                      const QueryFilter& filter = {}) const;
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                   std::vector<QueryHit>& hits, const QueryFilter& filter = {}) const;
    int OverlapCapsule(const glm::vec3& point1, const glm::vec3& point2, float radius,
                       std::vector<QueryHit>& hits, const QueryFilter& filter = {}) const;
    bool CheckSphere(const glm::vec3& center, float radius, const QueryFilter& filter = {}) const;
    bool CheckCapsule(const glm::vec3& point1, const glm::vec3& point2, float radius,
                      const QueryFilter& filter = {}) const;

    // For benchmarks that compare against Bullet used directly on the same world.
    btDiscreteDynamicsWorld* Bullet();
    // The Bullet body behind a body id (it lives as long as the id), for engine modules that add
    // their own Bullet actions to a body, such as the ray-cast car. Its world transform is the
    // centre-of-mass frame: CenterOfMass(id) away from the body's own origin.
    btRigidBody* BulletBody(BodyId id);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace dz
