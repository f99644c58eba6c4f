// Rigid bodies of PhysicsWorld: compound, mass, forces and kinematic moves.

#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace dz {

// ---- Bodies ----

btTransform PhysicsWorld::Impl::BodyOrigin(const BodyRec& b) const {
    // Bullet keeps a body's transform at its centre of mass, while the engine's pose is the
    // object's origin. The two are tied by world = origin * comOffset, so the inverse leads back.
    // For an unrotated body with comOffset (0, 1, 0) that Bullet has at (5, 3, 0), the origin is
    // (5, 2, 0).
    return b.rb->getWorldTransform() * b.comOffset.inverse();
}

btTransform PhysicsWorld::Impl::ColliderWorld(const ColliderRec& c) const {
    btTransform local = ToBt(c.desc.position, c.desc.rotation);
    // The collider's pose is relative to the body's origin, not to its centre of mass, when it has
    // a body; without one it is already a world pose.
    if (c.body) {
        return BodyOrigin(*c.body) * local;
    }
    return local;
}

void PhysicsWorld::Impl::PlaceOwnObject(ColliderRec& c) {
    if (!c.object) {
        return;
    }
    c.object->setWorldTransform(ColliderWorld(c) * c.shapeOffset);
    // The interpolation transform is set to the same pose, so nothing is interpolated from the
    // place the object was before. The box update after it needs a broadphase proxy, hence the
    // inWorld test.
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    if (c.inWorld) {
        world.updateSingleAabb(c.object.get());
    }
}

void PhysicsWorld::Impl::SyncBodyTriggers(BodyRec& b) {
    for (ColliderRec* c : b.colliders) {
        if (c->object) {
            PlaceOwnObject(*c);
        }
    }
    // Remembers the pose the triggers were placed for, so SyncMovedBodyTriggers can skip bodies
    // that have not moved since.
    b.triggersPlacedAt = b.rb->getWorldTransform();
    b.triggersPlaced = true;
}

void PhysicsWorld::Impl::SyncMovedBodyTriggers(BodyRec& b) {
    // The comparison is exact on purpose: any change in the pose, however small, places the
    // triggers again. The flag covers the first call, when there is no pose to compare with.
    if (!b.triggersPlaced || !(b.rb->getWorldTransform() == b.triggersPlacedAt)) {
        SyncBodyTriggers(b);
    }
}

void PhysicsWorld::Impl::UpdateMassProps(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    if (b.desc.kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        // Setting mass 0 makes Bullet mark the body static, so that flag has to be cleared after
        // setMassProps and not before it.
        rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                             ~btCollisionObject::CF_STATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (!b.children.empty()) {
            b.rb->getCollisionShape()->calculateLocalInertia(b.desc.mass, inertia);
        } else {
            // With no solid colliders there is no shape to take inertia from. This equals the
            // inertia of a solid sphere of radius 0.5, so a mass of 10 gives 1 on each axis, and
            // the body can still be turned by torques.
            inertia = btVector3(1, 1, 1) * (b.desc.mass * 0.4f * 0.25f);
        }
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        rb.setMassProps(b.desc.mass, inertia);
        // setMassProps changes only the local inertia; the world tensor that torques use is
        // derived from it and the body's orientation here.
        rb.updateInertiaTensor();
        // Forced, because setActivationState does not leave DISABLE_DEACTIVATION, and a body that
        // was kinematic would then never sleep again. It also means that any call of this method
        // wakes a sleeping dynamic body.
        rb.forceActivationState(b.desc.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
    if (b.desc.useGravity && !b.desc.kinematic) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Has to come after setMassProps: Bullet turns the acceleration into a force with the mass
        // set at that time.
        rb.setGravity(world.getGravity());
    } else {
        // Without the flag, Bullet would give the body the world's gravity again when it is added
        // to the world or when the world's gravity changes.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setAngularFactor(btVector3(b.desc.freezeRotationX ? 0.0f : 1.0f, b.desc.freezeRotationY ? 0.0f : 1.0f,
                                  b.desc.freezeRotationZ ? 0.0f : 1.0f));
    rb.setDamping(0, 0); // drag is applied by the step itself
    rb.setSleepingThresholds(0.14f, 0.14f);
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
    if (!b.inWorld) {
        world.addRigidBody(b.rb.get(), static_cast<int>(GroupOf(b.desc.layer)), static_cast<int>(MaskOf(b)));
        b.inWorld = true;
    }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    if (b.inWorld) {
        world.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }
}

// Rebuilds the compound from the body's solid enabled colliders and places the centre of mass,
// keeping the body's origin where it is.
void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    // Read before comOffset is replaced below, as BodyOrigin needs the offset that matches the
    // body's present transform. On the first build there is no Bullet body yet, so the described
    // pose is used.
    btTransform origin = b.rb ? BodyOrigin(b) : ToBt(b.desc.position, b.desc.rotation);
    b.children.clear();
    for (ColliderRec* c : b.colliders) {
        c->child = -1;
        if (c->desc.enabled && !c->desc.trigger) {
            // The index is the collider's place in children, and the compound is filled in the
            // same order below, so it also names the compound's child. Triggers and disabled
            // colliders keep -1.
            c->child = static_cast<int>(b.children.size());
            b.children.push_back(c);
        }
    }
    glm::vec3 com = b.desc.centerOfMass;
    // Without a set centre of mass, it is the mean of the collider positions weighted by the
    // volume of each shape's bounding box. Volumes 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3. The
    // lower limit keeps flat shapes from weighing nothing, and a body without solid colliders
    // keeps its centre at the origin.
    if (!b.desc.hasCenterOfMass) {
        com = glm::vec3(0.0f);
        float total = 0.0f;
        for (ColliderRec* c : b.children) {
            btVector3 mn, mx;
            c->shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = mx - mn;
            float volume = std::max(1e-6f, ext.x() * ext.y() * ext.z());
            com += c->desc.position * volume;
            total += volume;
        }
        if (total > 0.0f) {
            com /= total;
        }
    }
    b.comOffset = btTransform(btQuaternion::getIdentity(), ToBt(com));
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (ColliderRec* c : b.children) {
        // Children are stored relative to the centre of mass. With the centre at x = 3, a collider
        // at x = 4 becomes a child at x = 1.
        btTransform local = b.comOffset.inverse() * ToBt(c->desc.position, c->desc.rotation) * c->shapeOffset;
        compound->addChildShape(local, c->shape.get());
    }
    // One collider sitting exactly at the centre of mass is used as it is: a compound of one costs
    // more in every contact and query.
    b.direct = b.children.size() == 1 && compound->getChildTransform(0).getOrigin().length2() < 1e-12f &&
               std::fabs(compound->getChildTransform(0).getRotation().w()) > 1.0f - 1e-7f;
    btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(&b.empty)
                              : b.direct         ? b.children[0]->shape.get()
                                                 : compound.get();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    if (!b.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(b.desc.mass, nullptr, shape);
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserPointer(&b);
        b.rb->setUserIndex(kKindBody);
    } else {
        linear = b.rb->getLinearVelocity();
        angular = b.rb->getAngularVelocity();
        b.rb->setCollisionShape(shape);
        // The body stays in the world: its pairs' contact algorithms were made for the old shape,
        // so they go before it does.
        if (btBroadphaseProxy* proxy = b.rb->getBroadphaseHandle()) {
            pairCache.cleanProxyFromPairs(proxy, &dispatcher);
        }
    }
    b.compound = std::move(compound);
    // A Bullet body has a single friction and restitution, so those of the first solid enabled
    // collider serve for the whole body. With no such collider the former values stay.
    if (!b.children.empty()) {
        b.rb->setFriction(b.children[0]->desc.friction);
        b.rb->setRestitution(b.children[0]->desc.bounce);
    }
    // Uses the new comOffset, so the object's origin stays put while the centre of mass Bullet
    // tracks may move.
    b.rb->setWorldTransform(origin * b.comOffset);
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    UpdateMassProps(b);
    // Dynamic bodies carry their motion through the rebuild; a kinematic one keeps the zero
    // velocities UpdateMassProps gave it.
    if (!b.desc.kinematic) {
        b.rb->setLinearVelocity(linear);
        b.rb->setAngularVelocity(angular);
    }
    if (b.inWorld) {
        world.updateSingleAabb(b.rb.get());
        if (!ignored.empty()) {
            RefilterPairs(b.rb.get()); // the filter looks at its colliders for ignored pairs
        }
    } else {
        AddBodyToWorld(b);
    }
    SyncBodyTriggers(b);
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    // Everything is checked before a record exists, so a refused body leaves nothing behind and
    // returns id 0. A rotation of nearly zero length is refused because it cannot be normalised.
    // Negative drag is not an error: it is raised to 0 below.
    if (!Finite(desc.position) || !Finite(desc.rotation) || glm::dot(desc.rotation, desc.rotation) < 1e-12f ||
        !Finite(desc.mass) || desc.mass <= 0.0f || !Finite(desc.centerOfMass) || !Finite(desc.drag) ||
        !Finite(desc.angularDrag) || desc.layer < 0 || desc.layer >= kPhysicsLayerCount) {
        Refuse("body: bad position, rotation, mass, drag or layer; body not created");
        return 0;
    }
    auto rec = std::make_unique<BodyRec>();
    rec->desc = desc;
    rec->desc.rotation = Normalised(desc.rotation);
    rec->desc.drag = std::max(0.0f, desc.drag);
    rec->desc.angularDrag = std::max(0.0f, desc.angularDrag);
    rec->serial = impl->nextSerial++;
    // Stays valid after the move, which hands over ownership of the record but does not relocate
    // it. The Bullet body's user pointer relies on the same fixed address.
    BodyRec* b = rec.get();
    BodyId id = impl->bodies.Add(std::move(rec));
    impl->RebuildBody(*b);
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRec* b = impl->bodies.Get(id);
    if (!b) {
        return;
    }
    // Joints go first, since their records point at this body. Their ids are gathered before any
    // is destroyed, so the joint table is not changed while ForEach walks it.
    std::vector<JointId> attached;
    impl->joints.ForEach([&](JointRec& j) {
        if (j.a == b || j.b == b) {
            attached.push_back(j.id);
        }
    });
    for (JointId j : attached) {
        DestroyJoint(j);
    }
    // Loops over a copy, so the walk stays valid even if DestroyCollider takes the collider out of
    // the body's own list.
    for (ColliderRec* c : std::vector<ColliderRec*>(b->colliders)) {
        DestroyCollider(c->id);
    }
    impl->RemoveBodyFromWorld(*b);
    impl->ListWithTriggers(*b, false);
    impl->bodies.Remove(id);
}

bool PhysicsWorld::IsBody(BodyId id) const {
    return impl->bodies.Get(id) != nullptr;
}

// Finds the record for id and names it b, or leaves the calling method with ret when the id is
// unknown. It needs a parameter called id; void methods pass nothing. This makes calls on a
// destroyed body harmless no-ops or default values.
#define DZ_BODY(ret)                                                                                         \
    BodyRec* b = impl->bodies.Get(id);                                                                       \
    if (!b) {                                                                                                \
        return ret;                                                                                          \
    }

btRigidBody* PhysicsWorld::BulletBody(BodyId id) {
    DZ_BODY(nullptr);
    return b->rb.get();
}

void PhysicsWorld::SetBodyPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    DZ_BODY();
    if (!CheckVec(position, "body position") || !CheckQuat(rotation, "body rotation")) {
        return;
    }
    b->desc.position = position;
    b->desc.rotation = Normalised(rotation);
    b->rb->setWorldTransform(ToBt(position, b->desc.rotation) * b->comOffset);
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    // A jump cancels a kinematic move still waiting for the next step, which would otherwise pull
    // the body away from the new pose.
    b->hasMoveTarget = false;
    if (b->inWorld) {
        impl->world.updateSingleAabb(b->rb.get());
    }
    b->rb->activate();
    impl->SyncBodyTriggers(*b);
}

glm::vec3 PhysicsWorld::BodyPosition(BodyId id) const {
    DZ_BODY(glm::vec3(0.0f));
    return ToGlm(impl->BodyOrigin(*b).getOrigin());
}

glm::quat PhysicsWorld::BodyRotation(BodyId id) const {
    DZ_BODY(glm::quat(1, 0, 0, 0));
    // comOffset has no rotation of its own, so Bullet's rotation is also the object's and needs no
    // conversion, unlike the position.
    return ToGlm(b->rb->getWorldTransform().getRotation());
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    DZ_BODY();
    if (!CheckPositive(mass, "body mass")) {
        return;
    }
    b->desc.mass = mass;
    impl->UpdateMassProps(*b);
}

float PhysicsWorld::Mass(BodyId id) const {
    DZ_BODY(0.0f);
    return b->desc.mass;
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
    DZ_BODY();
    if (!Finite(drag)) {
        Refuse("drag: not finite");
        return;
    }
    b->desc.drag = std::max(0.0f, drag);
}

float PhysicsWorld::Drag(BodyId id) const {
    DZ_BODY(0.0f);
    return b->desc.drag;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
    DZ_BODY();
    if (!Finite(drag)) {
        Refuse("angular drag: not finite");
        return;
    }
    b->desc.angularDrag = std::max(0.0f, drag);
}

float PhysicsWorld::AngularDrag(BodyId id) const {
    DZ_BODY(0.0f);
    return b->desc.angularDrag;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool on) {
    DZ_BODY();
    b->desc.useGravity = on;
    impl->UpdateMassProps(*b);
    b->rb->activate();
}

bool PhysicsWorld::UseGravity(BodyId id) const {
    DZ_BODY(false);
    return b->desc.useGravity;
}

void PhysicsWorld::SetKinematic(BodyId id, bool on) {
    DZ_BODY();
    if (b->desc.kinematic == on) {
        return;
    }
    b->desc.kinematic = on;
    // Pending targets belong to kinematic moves, so one must not outlive a switch in either
    // direction.
    b->hasMoveTarget = false;
    // In place: both kinds are among the world's moving bodies, so only the mass, the flags and
    // which pairs the filter takes change (a ragdoll's bones switch by the dozen at a death).
    impl->UpdateMassProps(*b);
    if (b->inWorld) {
        impl->RefilterPairs(b->rb.get());
    }
    // Triggers on it pair differently now (kinematic and dynamic bodies both notify).
    for (ColliderRec* c : b->colliders) {
        if (c->inWorld) {
            impl->RefreshPairs(c->object.get());
        }
    }
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    DZ_BODY(false);
    return b->desc.kinematic;
}

void PhysicsWorld::SetFreezeRotation(BodyId id, bool x, bool y, bool z) {
    DZ_BODY();
    b->desc.freezeRotationX = x;
    b->desc.freezeRotationY = y;
    b->desc.freezeRotationZ = z;
    b->rb->setAngularFactor(btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f));
    if (x && y && z) {
        // The angular factor limits changes to the spin, not the spin the body already has, so a
        // fully frozen body is stopped here.
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::SetCenterOfMass(BodyId id, const glm::vec3& local) {
    DZ_BODY();
    if (!CheckVec(local, "centre of mass")) {
        return;
    }
    b->desc.hasCenterOfMass = true;
    b->desc.centerOfMass = local;
    // A full rebuild is needed because the children's transforms are stored relative to the centre
    // of mass.
    impl->RebuildBody(*b);
}

void PhysicsWorld::ResetCenterOfMass(BodyId id) {
    DZ_BODY();
    b->desc.hasCenterOfMass = false;
    impl->RebuildBody(*b);
}

glm::vec3 PhysicsWorld::CenterOfMass(BodyId id) const {
    DZ_BODY(glm::vec3(0.0f));
    return ToGlm(b->comOffset.getOrigin());
}

glm::vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
    DZ_BODY(glm::vec3(0.0f));
    return ToGlm(b->rb->getWorldTransform().getOrigin());
}

void PhysicsWorld::SetVelocity(BodyId id, const glm::vec3& v) {
    DZ_BODY();
    if (!CheckVec(v, "velocity") || b->desc.kinematic) {
        return;
    }
    b->rb->setLinearVelocity(ToBt(v));
    b->rb->activate();
}

glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
    DZ_BODY(glm::vec3(0.0f));
    return ToGlm(b->rb->getLinearVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const glm::vec3& w) {
    DZ_BODY();
    if (!CheckVec(w, "angular velocity") || b->desc.kinematic) {
        return;
    }
    b->rb->setAngularVelocity(ToBt(w));
    b->rb->activate();
}

glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    DZ_BODY(glm::vec3(0.0f));
    return ToGlm(b->rb->getAngularVelocity());
}

glm::vec3 PhysicsWorld::PointVelocity(BodyId id, const glm::vec3& p) const {
    DZ_BODY(glm::vec3(0.0f));
    // Bullet wants the offset from the centre of mass in world axes and adds spin x offset to the
    // linear velocity. With velocity (1, 0, 0), spin (0, 0, 2) and a point 3 along x, the result
    // is (1, 6, 0).
    return ToGlm(b->rb->getVelocityInLocalPoint(ToBt(p) - b->rb->getWorldTransform().getOrigin()));
}

// Impulse and velocity change act at once; force and acceleration wait for the next step, where
// Bullet integrates them once over the step's dt and then clears them.
static void ApplyAt(btRigidBody& rb, float mass, const btVector3& f, const btVector3* rel, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        rel ? rb.applyForce(f, *rel) : rb.applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Multiplying by the mass cancels Bullet's division by it: an acceleration of 5 on a mass
        // of 2 is applied as a force of 10. A null rel acts through the centre of mass and adds no
        // spin.
        rel ? rb.applyForce(f * mass, *rel) : rb.applyCentralForce(f * mass);
        break;
    case ForceMode::Impulse:
        rel ? rb.applyImpulse(f, *rel) : rb.applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        rel ? rb.applyImpulse(f * mass, *rel) : rb.applyCentralImpulse(f * mass);
        break;
    }
    rb.activate();
}

void PhysicsWorld::AddForce(BodyId id, const glm::vec3& force, ForceMode mode) {
    DZ_BODY();
    if (!CheckVec(force, "force") || b->desc.kinematic) {
        return;
    }
    ApplyAt(*b->rb, b->desc.mass, ToBt(force), nullptr, mode);
}

void PhysicsWorld::AddRelativeForce(BodyId id, const glm::vec3& force, ForceMode mode) {
    DZ_BODY();
    if (!CheckVec(force, "force")) {
        return;
    }
    // The force is turned from the body's axes to world axes; AddForce then does the kinematic
    // check.
    AddForce(id, BodyRotation(id) * force, mode);
}

void PhysicsWorld::AddTorque(BodyId id, const glm::vec3& torque, ForceMode mode) {
    DZ_BODY();
    if (!CheckVec(torque, "torque") || b->desc.kinematic) {
        return;
    }
    btRigidBody& rb = *b->rb;
    btVector3 t = ToBt(torque);
    // Acceleration and velocity change ignore inertia: the torque is an angular rate.
    switch (mode) {
    case ForceMode::Force:
        rb.applyTorque(t);
        break;
    case ForceMode::Acceleration:
        // Multiplying by the world inertia cancels the inverse inertia Bullet applies in the step,
        // so t comes out as the angular acceleration.
        rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * t);
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        // Setting the velocity directly bypasses the angular factor, so it is applied by hand;
        // otherwise this mode could spin a body about a frozen axis.
        rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
        break;
    }
    rb.activate();
}

void PhysicsWorld::AddRelativeTorque(BodyId id, const glm::vec3& torque, ForceMode mode) {
    DZ_BODY();
    if (!CheckVec(torque, "torque")) {
        return;
    }
    AddTorque(id, BodyRotation(id) * torque, mode);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const glm::vec3& force, const glm::vec3& position,
                                      ForceMode mode) {
    DZ_BODY();
    if (!CheckVec(force, "force") || !CheckVec(position, "force position") || b->desc.kinematic) {
        return;
    }
    btVector3 rel = ToBt(position) - b->rb->getWorldTransform().getOrigin();
    ApplyAt(*b->rb, b->desc.mass, ToBt(force), &rel, mode);
}

void PhysicsWorld::MovePosition(BodyId id, const glm::vec3& position) {
    DZ_BODY();
    if (!CheckVec(position, "move position")) {
        return;
    }
    // Only kinematic bodies wait for the step to carry out a move; a dynamic one is placed at
    // once, keeping its rotation.
    if (!b->desc.kinematic) {
        SetBodyPose(id, position, BodyRotation(id));
        return;
    }
    // Starts from a target already pending, so MovePosition and MoveRotation before the same step
    // combine instead of the later call undoing the earlier. The target is kept as a centre of
    // mass transform, so comOffset is taken off here and put back after the change.
    btTransform t = b->hasMoveTarget ? b->moveTarget * b->comOffset.inverse() : impl->BodyOrigin(*b);
    t.setOrigin(ToBt(position));
    b->moveTarget = t * b->comOffset;
    b->hasMoveTarget = true;
}

void PhysicsWorld::MoveRotation(BodyId id, const glm::quat& rotation) {
    DZ_BODY();
    if (!CheckQuat(rotation, "move rotation")) {
        return;
    }
    if (!b->desc.kinematic) {
        SetBodyPose(id, BodyPosition(id), rotation);
        return;
    }
    btTransform t = b->hasMoveTarget ? b->moveTarget * b->comOffset.inverse() : impl->BodyOrigin(*b);
    // Changes the rotation while t still stands for the object's origin, so the body turns about
    // that origin and not about its centre of mass.
    t.setRotation(ToBt(Normalised(rotation)));
    b->moveTarget = t * b->comOffset;
    b->hasMoveTarget = true;
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    DZ_BODY(false);
    return !b->desc.kinematic && !b->rb->isActive();
}

void PhysicsWorld::Sleep(BodyId id) {
    DZ_BODY();
    if (b->desc.kinematic || b->desc.neverSleep) {
        return;
    }
    // Cleared first, so the body does not take up its old motion when something wakes it.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::WakeUp(BodyId id) {
    DZ_BODY();
    // The argument forces the wake-up; a plain activate() passes over kinematic bodies.
    b->rb->activate(true);
}

void PhysicsWorld::SetNeverSleep(BodyId id, bool on) {
    DZ_BODY();
    b->desc.neverSleep = on;
    // A kinematic body already has deactivation turned off and must keep it so. The stored wish is
    // applied by UpdateMassProps when the body becomes dynamic.
    if (!b->desc.kinematic) {
        b->rb->forceActivationState(on ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
}

void PhysicsWorld::SetBodyLayer(BodyId id, int layer) {
    DZ_BODY();
    if (layer < 0 || layer >= kPhysicsLayerCount) {
        Refuse("body: layer must be 0..31");
        return;
    }
    if (b->desc.layer == layer) {
        return;
    }
    b->desc.layer = layer;
    impl->RefreshPairs(b->rb.get());
}

void PhysicsWorld::SetBodyGroup(BodyId id, uint64_t group) {
    DZ_BODY();
    if (b->desc.group == group) {
        return;
    }
    b->desc.group = group;
    if (b->inWorld) {
        impl->RefilterPairs(b->rb.get());
    }
    // Colliders with a Bullet object of their own form pairs apart from the body, so their pairs
    // are filtered again as well.
    for (ColliderRec* c : b->colliders) {
        if (c->inWorld && c->object) {
            impl->RefilterPairs(c->object.get());
        }
    }
}

void PhysicsWorld::SetDetectCollisions(BodyId id, bool on) {
    DZ_BODY();
    if (b->desc.detectCollisions == on) {
        return;
    }
    b->desc.detectCollisions = on;
    if (b->inWorld) {
        impl->RefreshPairs(b->rb.get());
    }
}

uint64_t PhysicsWorld::BodyUser(BodyId id) const {
    DZ_BODY(0);
    return b->desc.user;
}

} // namespace dz
