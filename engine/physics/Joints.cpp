/*
 * Turns joint components into backend joints and keeps them matched to the bodies they connect.
 * Enabling only registers the component with its world's physics system. The backend joint is made
 * in Sync, which compares the remembered body ids with the present ones and rebuilds on a
 * difference. Sync uses the system pointer unchecked, so OnEnable has to run first.
 */
#include "engine/physics/Joints.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace dz {

void Joint::OnEnable() {
    system = &PhysicsSystem::For(world());
    system->Add(this);
}

void Joint::OnDisable() {
    if (system) {
        if (id) {
            system->Backend().DestroyJoint(id.value);
        }
        system->Remove(this);
    }
    id.value = 0;
}

void Joint::Sync() {
    PhysicsWorld& w = system->Backend();
    Ref<Rigidbody> self = GetComponent<Rigidbody>();
    BodyId a = self ? self->PhysicsId() : 0;
    // A named body that is gone leaves the joint broken, not fixed to the world.
    bool named = connectedBody.GetHandle() != Handle{};
    BodyId b = connectedBody ? connectedBody->PhysicsId() : 0;
    // IsJoint is asked as well as the ids because destroying a body also destroys its joints,
    // which leaves a nonzero id here that no longer names one.
    if (id && w.IsJoint(id.value) && selfBody.value == a && otherBody.value == b) {
        return;
    }
    if (id && w.IsJoint(id.value)) {
        w.DestroyJoint(id.value);
    }
    id.value = 0;
    // With id left at 0, the next Sync tries again. A zero b with nothing named does not stop
    // here: it goes on to Create and stands for the world.
    if (!a || (named && !b)) {
        return;
    }
    id.value = Create(w, a, b, transform().TransformPoint(anchor));
    selfBody.value = a;
    otherBody.value = b;
}

JointId HingeJoint::Create(PhysicsWorld& w, BodyId self, BodyId other, const glm::vec3& worldAnchor) const {
    return w.CreateHingeJoint(self, other, worldAnchor, transform().TransformDirection(axis), useLimits,
                              minAngle, maxAngle);
}

JointId ConeTwistJoint::Create(PhysicsWorld& w, BodyId self, BodyId other,
                               const glm::vec3& worldAnchor) const {
    return w.CreateConeTwistJoint(self, other, worldAnchor, transform().TransformDirection(twistAxis), swing1,
                                  swing2, twist);
}

JointId FixedJoint::Create(PhysicsWorld& w, BodyId self, BodyId other, const glm::vec3&) const {
    return w.CreateFixedJoint(self, other);
}

void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, axis, useLimits, minAngle, maxAngle);
}

void ConeTwistJoint::Reflect(TypeBuilder<ConeTwistJoint>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, twistAxis, swing1, swing2, twist);
}

void FixedJoint::Reflect(TypeBuilder<FixedJoint>& t) {
    ReflectCommon(t);
}

DZ_REGISTER_COMPONENT(HingeJoint)
DZ_REGISTER_COMPONENT(ConeTwistJoint)
DZ_REGISTER_COMPONENT(FixedJoint)

} // namespace dz
