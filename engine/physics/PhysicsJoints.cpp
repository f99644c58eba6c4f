// Joints of PhysicsWorld: hinge, cone-twist and fixed, for ragdolls.

#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace dz {

// ---- Joints ----

static btTransform FrameAt(const btRigidBody& rb, const btVector3& anchor, const btQuaternion& worldRot) {
    btTransform world(worldRot, anchor);
    // Moves the world-space frame into the body's own space, using its pose at the time of the
    // call. An unrotated body at (0,2,0) with the anchor at (0,3,0) gets a local origin of
    // (0,1,0). Bodies must therefore already be posed when a joint is created.
    return rb.getWorldTransform().inverse() * world;
}

static btQuaternion AxisFrame(const btVector3& axis) {
    // Rotation whose x axis is the given axis (Bullet's hinge and twist axes are the frame's x/z).
    btVector3 x = axis.normalized();
    // The helper direction must not be near-parallel to the axis, or the cross product below would
    // collapse. For the axis (0,1,0), |y| is 1, so (1,0,0) is used and z becomes (0,0,-1).
    btVector3 ref = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
    btVector3 z = x.cross(ref).normalized();
    btVector3 y = z.cross(x);
    // The constructor takes rows, so the three axes are laid out as columns, which makes the
    // matrix map x onto the given axis.
    btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    m.getRotation(q);
    return q;
}

// One zero-mass body at the identity pose stands in for the world, shared by every joint without a
// second body. Its local space equals world space, so callers pass world frames for it unchanged.
static btRigidBody& FixedBody() {
    static btRigidBody fixed(0, nullptr, nullptr);
    return fixed;
}

JointId PhysicsWorld::CreateHingeJoint(BodyId a, BodyId b, const glm::vec3& anchor, const glm::vec3& axis,
                                       bool useLimits, float lowerDeg, float upperDeg) {
    BodyRec* ra = impl->bodies.Get(a);
    // Id 0 for b means a joint to the world; a nonzero id that finds no body is refused below.
    BodyRec* rbRec = b ? impl->bodies.Get(b) : nullptr;
    if (!ra || (b && !rbRec) || !Finite(anchor) || !Finite(axis) || glm::length(axis) < 1e-6f ||
        !Finite(lowerDeg) || !Finite(upperDeg)) {
        Refuse("hinge joint: bad bodies or values");
        return 0;
    }
    // Bullet's hinge turns about the frame's z axis.
    btQuaternion q = AxisFrame(ToBt(axis)) * btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI);
    btRigidBody& other = rbRec ? *rbRec->rb : FixedBody();
    // The quarter turn in q carries z onto x, which AxisFrame maps to the hinge axis. Both frames
    // start out coincident, so the creation pose is angle zero for the limits.
    auto hinge = std::make_unique<btHingeConstraint>(*ra->rb, other, FrameAt(*ra->rb, ToBt(anchor), q),
                                                     rbRec ? FrameAt(other, ToBt(anchor), q)
                                                           : btTransform(q, ToBt(anchor)));
    if (useLimits) {
        hinge->setLimit(glm::radians(lowerDeg), glm::radians(upperDeg));
    }
    auto rec = std::make_unique<JointRec>();
    rec->constraint = std::move(hinge);
    rec->a = ra;
    rec->b = rbRec;
    // The true flag turns off collision between the two joined bodies.
    impl->world.addConstraint(rec->constraint.get(), true);
    return impl->joints.Add(std::move(rec));
}

JointId PhysicsWorld::CreateConeTwistJoint(BodyId a, BodyId b, const glm::vec3& anchor,
                                           const glm::vec3& twistAxis, float swing1Deg, float swing2Deg,
                                           float twistDeg) {
    BodyRec* ra = impl->bodies.Get(a);
    BodyRec* rbRec = b ? impl->bodies.Get(b) : nullptr;
    if (!ra || (b && !rbRec) || !Finite(anchor) || !Finite(twistAxis) || glm::length(twistAxis) < 1e-6f ||
        !Finite(swing1Deg) || !Finite(swing2Deg) || !Finite(twistDeg)) {
        Refuse("cone-twist joint: bad bodies or values");
        return 0;
    }
    // The twist axis is the frame's x, so no quarter turn is needed here.
    btQuaternion q = AxisFrame(ToBt(twistAxis));
    btRigidBody& other = rbRec ? *rbRec->rb : FixedBody();
    auto cone = std::make_unique<btConeTwistConstraint>(*ra->rb, other, FrameAt(*ra->rb, ToBt(anchor), q),
                                                        rbRec ? FrameAt(other, ToBt(anchor), q)
                                                              : btTransform(q, ToBt(anchor)));
    cone->setLimit(glm::radians(swing1Deg), glm::radians(swing2Deg), glm::radians(twistDeg));
    auto rec = std::make_unique<JointRec>();
    rec->constraint = std::move(cone);
    rec->a = ra;
    rec->b = rbRec;
    impl->world.addConstraint(rec->constraint.get(), true);
    return impl->joints.Add(std::move(rec));
}

JointId PhysicsWorld::CreateFixedJoint(BodyId a, BodyId b) {
    BodyRec* ra = impl->bodies.Get(a);
    BodyRec* rbRec = b ? impl->bodies.Get(b) : nullptr;
    if (!ra || (b && !rbRec)) {
        Refuse("fixed joint: bad bodies");
        return 0;
    }
    btRigidBody& other = rbRec ? *rbRec->rb : FixedBody();
    btTransform frameA = btTransform::getIdentity();
    // Expresses a's current pose in b's space, so the joint holds the present offset without a
    // snap: unrotated bodies with a at (3,0,0) and b at (1,0,0) give (2,0,0).
    btTransform frameB = rbRec ? other.getWorldTransform().inverse() * ra->rb->getWorldTransform()
                               : ra->rb->getWorldTransform();
    auto fixed = std::make_unique<btFixedConstraint>(*ra->rb, other, frameA, frameB);
    auto rec = std::make_unique<JointRec>();
    rec->constraint = std::move(fixed);
    rec->a = ra;
    rec->b = rbRec;
    impl->world.addConstraint(rec->constraint.get(), true);
    return impl->joints.Add(std::move(rec));
}

void PhysicsWorld::DestroyJoint(JointId id) {
    JointRec* j = impl->joints.Get(id);
    if (!j) {
        return;
    }
    // The world holds only a raw pointer, so the constraint leaves it before the record is
    // removed.
    impl->world.removeConstraint(j->constraint.get());
    // Sleeping bodies would otherwise hang in place after losing the joint. The record's body
    // pointers are followed here, so both bodies must still exist.
    j->a->rb->activate();
    if (j->b) {
        j->b->rb->activate();
    }
    impl->joints.Remove(id);
}

bool PhysicsWorld::IsJoint(JointId id) const {
    return impl->joints.Get(id) != nullptr;
}

} // namespace dz
