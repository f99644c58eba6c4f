/*
 * Keeps a game object and its body in the physics backend in agreement. OnEnable builds the body
 * from the fields and draws in the colliders below it; OnDisable destroys it and lets those
 * colliders find a new place. SyncBefore sends changed fields and moved transforms to the backend
 * ahead of a step, and SyncAfter brings the simulated pose back. Two records tell changes by game
 * code from the component's own: applied holds the settings last sent, seenVersion the transform
 * version last handled here. For interpolated bodies the transform may show a blend of the last
 * two step poses, which ShowStepPose replaces with the exact one.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace dz {

// Copies the settings but not the body id, the system or the step poses: two components sharing
// one id would let either destroy the other's body. The collision group is not carried over
// either.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass(o.mass), drag(o.drag), angularDrag(o.angularDrag), useGravity(o.useGravity),
      isKinematic(o.isKinematic), freezeRotationX(o.freezeRotationX), freezeRotationY(o.freezeRotationY),
      freezeRotationZ(o.freezeRotationZ), neverSleep(o.neverSleep), detectCollisions(o.detectCollisions),
      interpolate(o.interpolate), automaticCenterOfMass(o.automaticCenterOfMass),
      centerOfMass(o.centerOfMass) {}

uint64_t Rigidbody::UserValue() const {
    return PackHandle(GetHandle());
}

// Only Rigidbodys' handles are ever handed to the backend, and a gone one resolves to nothing.
Rigidbody* Rigidbody::FromUser(uint64_t user) {
    return static_cast<Rigidbody*>(Entity::Resolve(UnpackHandle(user)));
}

// The values are listed in the order of the members of applied. A new setting needs a place here
// and a comparison in SyncBefore.
void Rigidbody::Remember() {
    applied = {mass,
               drag,
               angularDrag,
               useGravity,
               isKinematic,
               freezeRotationX,
               freezeRotationY,
               freezeRotationZ,
               neverSleep,
               detectCollisions,
               automaticCenterOfMass,
               centerOfMass};
}

namespace {
// The colliders of `o` and below, in depth-first order, leaving out the parts under another body
// in the world (theirs stay on it): a body added at a figure's root walks its root, not its bones.
void CollidersUpTo(GameObject& o, const GameObject& self, std::vector<Collider*>& out,
                   std::vector<Rigidbody*>& scratch) {
    if (!o.activeSelf()) {
        return;
    }
    if (&o != &self) {
        scratch.clear();
        o.GetComponents<Rigidbody>(scratch);
        // Only a body with a nonzero id cuts off its branch; a Rigidbody that has none lets the
        // walk go on. The shared scratch list is done with before the recursion, so deeper calls
        // may overwrite it.
        if (std::any_of(scratch.begin(), scratch.end(), [](Rigidbody* b) { return b->PhysicsId() != 0; })) {
            return;
        }
    }
    o.GetComponents<Collider>(out);
    for (GameObject* child : o.children()) {
        CollidersUpTo(*child, self, out, scratch);
    }
}
} // namespace

// Colliders on this object and below that have no nearer body move onto this one.
void Rigidbody::AttachColliders() {
    std::vector<Collider*> found;
    std::vector<Rigidbody*> scratch;
    CollidersUpTo(gameObject(), gameObject(), found, scratch);
    for (Collider* c : found) {
        // The walk gives candidates and FindBody has the last word. Colliders that have no system
        // yet are passed over.
        if (c->isActiveAndEnabled() && c->system && c->FindBody().Get() == this) {
            c->Rebuild();
        }
    }
}

void Rigidbody::OnEnable() {
    system = &PhysicsSystem::For(world());
    BodyDesc d;
    d.position = transform().position();
    d.rotation = transform().rotation();
    if (!std::isfinite(mass) || mass <= 0.0f) {
        Log::Warning("physics: " + gameObject().Path() + ": Rigidbody mass must be above 0; using 1");
        mass = 1.0f;
    }
    d.mass = mass;
    d.drag = drag;
    d.angularDrag = angularDrag;
    d.useGravity = useGravity;
    d.kinematic = isKinematic;
    d.freezeRotationX = freezeRotationX;
    d.freezeRotationY = freezeRotationY;
    d.freezeRotationZ = freezeRotationZ;
    d.neverSleep = neverSleep;
    d.detectCollisions = detectCollisions;
    d.hasCenterOfMass = !automaticCenterOfMass;
    d.centerOfMass = centerOfMass;
    d.layer = gameObject().layer();
    d.user = UserValue();
    d.group = group;
    id.value = system->Backend().CreateBody(d);
    // Id 0 means the backend refused the description. The component then stays inert: OnDisable
    // returns at once and the accessors fall back to their defaults.
    if (!id) {
        Log::Warning("physics: " + gameObject().Path() + ": Rigidbody has bad values; it is left out");
        return;
    }
    // Taken right after creation, so that the first SyncBefore finds nothing to send and does not
    // place the body a second time. The colliders come last, because they need a body that already
    // has its id.
    Remember();
    appliedLayer = d.layer;
    seenVersion = transform().Version();
    system->Add(this);
    AttachColliders();
}

void Rigidbody::OnDisable() {
    if (!id) {
        return;
    }
    // Gathered before the body goes, inactive objects included, since their colliders may belong
    // to it too.
    std::vector<Collider*> mine;
    gameObject().GetComponentsInChildren<Collider>(mine, true);
    uint32_t old = id.value;
    system->Remove(this);
    system->Backend().DestroyBody(old);
    // Cleared before the exits are delivered, so code they call finds no body here instead of an
    // id that is gone.
    id.value = 0;
    system->DeliverPendingExits();
    // Its colliders were removed with it: they become static or join a body further up.
    for (Collider* c : mine) {
        // Colliders below that belong to another body carry a different id and stay as they are.
        if (c->bodyId.value == old) {
            c->id.value = 0;
            c->bodyId.value = 0;
            c->Rebuild();
        }
    }
}

// Needs a live body, as id and system are not tested. Fields are compared with applied one by one,
// so game code may write them directly and unchanged ones cost no backend call.
void Rigidbody::SyncBefore() {
    PhysicsWorld& w = system->Backend();
    uint32_t b = id.value;
    if (mass != applied.mass) {
        w.SetMass(b, mass);
    }
    if (drag != applied.drag) {
        w.SetDrag(b, drag);
    }
    if (angularDrag != applied.angularDrag) {
        w.SetAngularDrag(b, angularDrag);
    }
    if (useGravity != applied.useGravity) {
        w.SetUseGravity(b, useGravity);
    }
    if (isKinematic != applied.isKinematic) {
        w.SetKinematic(b, isKinematic);
    }
    if (freezeRotationX != applied.fx || freezeRotationY != applied.fy || freezeRotationZ != applied.fz) {
        w.SetFreezeRotation(b, freezeRotationX, freezeRotationY, freezeRotationZ);
    }
    if (neverSleep != applied.neverSleep) {
        w.SetNeverSleep(b, neverSleep);
    }
    if (detectCollisions != applied.detectCollisions) {
        w.SetDetectCollisions(b, detectCollisions);
    }
    if (automaticCenterOfMass != applied.automatic || centerOfMass != applied.com) {
        automaticCenterOfMass ? w.ResetCenterOfMass(b) : w.SetCenterOfMass(b, centerOfMass);
    }
    if (gameObject().layer() != appliedLayer) {
        appliedLayer = gameObject().layer();
        w.SetBodyLayer(b, appliedLayer);
    }
    Remember();
    // An unusable mass is replaced by the one the backend holds. A NaN left in place would differ
    // from itself and be sent again before each step.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        mass = applied.mass = w.Mass(b);
    }
    // Game code moved the object: a kinematic body travels there during the step, a dynamic
    // one is put there.
    const Transform& t = transform();
    if (t.Version() != seenVersion) {
        seenVersion = t.Version();
        if (isKinematic) {
            w.MovePosition(b, t.position());
            w.MoveRotation(b, t.rotation());
        } else {
            w.SetBodyPose(b, t.position(), t.rotation());
        }
        havePoses = false; // a teleport is not drawn as a glide
    }
}

void Rigidbody::SyncAfter() {
    PhysicsWorld& w = system->Backend();
    // The transform is not written here. With both poses equal, blending gives the same result at
    // any fraction.
    if (isKinematic || w.IsSleeping(id.value)) {
        lastPosition = stepPosition; // at rest: nothing to glide between
        lastRotation = stepRotation;
        return;
    }
    const glm::vec3 p = w.BodyPosition(id.value);
    const glm::quat q = w.BodyRotation(id.value);
    if (interpolate) {
        // After a teleport there is no earlier pose to start from, so both ends are set to the new
        // one and the first blend stands still.
        lastPosition = havePoses ? stepPosition : p;
        lastRotation = havePoses ? stepRotation : q;
        stepPosition = p;
        stepRotation = q;
        havePoses = true;
    }
    transform().SetPositionAndRotation(p, q);
    // Marks the write as the component's own; otherwise the next SyncBefore would take it for a
    // move by game code and place the body again.
    seenVersion = transform().Version();
}

// Replaces the blended pose with the exact one from the last step. A version that differs means
// game code has moved the object since, and that pose is kept.
void Rigidbody::ShowStepPose() {
    if (!interpolate || !havePoses || isKinematic || transform().Version() != seenVersion) {
        return;
    }
    transform().SetPositionAndRotation(stepPosition, stepRotation);
    seenVersion = transform().Version();
}

void Rigidbody::ShowInterpolated(float fraction) {
    if (!interpolate || !havePoses || isKinematic) {
        return;
    }
    Transform& t = transform();
    if (t.Version() != seenVersion) {
        return; // game code placed it since the step: that pose wins
    }
    // Clamped so the drawn pose never runs past the last step: from x = 1.0 to x = 1.2, a fraction
    // of 0.25 shows 1.05 and a fraction of 1.5 shows 1.2.
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    t.SetPositionAndRotation(glm::mix(lastPosition, stepPosition, f),
                             glm::slerp(lastRotation, stepRotation, f));
    // Without this the blended pose would reach the body as a teleport in SyncBefore.
    seenVersion = t.Version();
}

// Leaves the calling function when there is no body, with ret as its result; void functions pass
// nothing. Code after it may use id and system untested.
#define DZ_LIVE(ret)                                                                                         \
    if (!id || !system) {                                                                                    \
        return ret;                                                                                          \
    }

glm::vec3 Rigidbody::velocity() const {
    DZ_LIVE(glm::vec3(0.0f));
    return system->Backend().Velocity(id.value);
}
void Rigidbody::SetVelocity(const glm::vec3& v) {
    DZ_LIVE();
    system->Backend().SetVelocity(id.value, v);
}
glm::vec3 Rigidbody::angularVelocity() const {
    DZ_LIVE(glm::vec3(0.0f));
    return system->Backend().AngularVelocity(id.value);
}
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    DZ_LIVE();
    system->Backend().SetAngularVelocity(id.value, w);
}
// With a body this is the simulated position, which can differ from the transform while a blended
// pose is shown.
glm::vec3 Rigidbody::position() const {
    DZ_LIVE(transform().position());
    return system->Backend().BodyPosition(id.value);
}
glm::quat Rigidbody::rotation() const {
    DZ_LIVE(transform().rotation());
    return system->Backend().BodyRotation(id.value);
}
glm::vec3 Rigidbody::worldCenterOfMass() const {
    DZ_LIVE(transform().position());
    return system->Backend().WorldCenterOfMass(id.value);
}
glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& p) const {
    DZ_LIVE(glm::vec3(0.0f));
    return system->Backend().PointVelocity(id.value, p);
}
// The field is set before the test, so a choice made without a body is still used by OnEnable.
// Updating applied keeps SyncBefore from sending the value again.
void Rigidbody::SetKinematic(bool on) {
    isKinematic = on;
    DZ_LIVE();
    system->Backend().SetKinematic(id.value, on);
    applied.isKinematic = on;
}
void Rigidbody::SetUseGravity(bool on) {
    useGravity = on;
    DZ_LIVE();
    system->Backend().SetUseGravity(id.value, on);
    applied.useGravity = on;
}
void Rigidbody::SetMass(float kg) {
    DZ_LIVE();
    system->Backend().SetMass(id.value, kg);
    // Read back instead of taking kg, so the field shows what the backend really uses.
    mass = applied.mass = system->Backend().Mass(id.value);
}
void Rigidbody::SetFreezeRotation(bool all) {
    freezeRotationX = freezeRotationY = freezeRotationZ = all;
    DZ_LIVE();
    system->Backend().SetFreezeRotation(id.value, all, all, all);
    applied.fx = applied.fy = applied.fz = all;
}
// Giving a centre turns the automatic one off. SyncBefore compares both values, so both are
// recorded as applied.
void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
    automaticCenterOfMass = false;
    centerOfMass = local;
    DZ_LIVE();
    system->Backend().SetCenterOfMass(id.value, local);
    applied.automatic = false;
    applied.com = local;
}
// The group is not part of applied and SyncBefore does not watch it, so a change reaches a live
// body only through this call.
void Rigidbody::SetCollisionGroup(uint64_t g) {
    group = g;
    DZ_LIVE();
    system->Backend().SetBodyGroup(id.value, g);
}
// Without a body the force is dropped, not kept for later; the other force and torque calls do the
// same.
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddForce(id.value, f, mode);
}
void Rigidbody::AddRelativeForce(const glm::vec3& f, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddRelativeForce(id.value, f, mode);
}
void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddTorque(id.value, t, mode);
}
void Rigidbody::AddRelativeTorque(const glm::vec3& t, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddRelativeTorque(id.value, t, mode);
}
void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddForceAtPosition(id.value, f, p, mode);
}
void Rigidbody::AddExplosionForce(float force, const glm::vec3& c, float radius, float up, ForceMode mode) {
    DZ_LIVE();
    system->Backend().AddExplosionForce(id.value, force, c, radius, up, mode);
}
void Rigidbody::MovePosition(const glm::vec3& p) {
    DZ_LIVE();
    system->Backend().MovePosition(id.value, p);
}
void Rigidbody::MoveRotation(const glm::quat& q) {
    DZ_LIVE();
    system->Backend().MoveRotation(id.value, q);
}
bool Rigidbody::IsSleeping() const {
    DZ_LIVE(false);
    return system->Backend().IsSleeping(id.value);
}
void Rigidbody::Sleep() {
    DZ_LIVE();
    system->Backend().Sleep(id.value);
}
void Rigidbody::WakeUp() {
    DZ_LIVE();
    system->Backend().WakeUp(id.value);
}

// The same settings the copy constructor carries over. The two velocities are computed through the
// accessors and read as zero without a body.
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    DZ_FIELDS(t, mass, drag, angularDrag, useGravity, isKinematic, freezeRotationX, freezeRotationY,
              freezeRotationZ, neverSleep, detectCollisions, interpolate, automaticCenterOfMass,
              centerOfMass);
    t.Readout<glm::vec3>("velocity", [](const Rigidbody& r) { return r.velocity(); });
    t.Readout<glm::vec3>("angularVelocity", [](const Rigidbody& r) { return r.angularVelocity(); });
}

DZ_REGISTER_COMPONENT(Rigidbody)

} // namespace dz
