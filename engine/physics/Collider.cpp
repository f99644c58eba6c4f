/*
 * Keeps one backend collider matched to each enabled component. OnEnable finds the physics system
 * and calls Rebuild, which asks the type's Describe for the geometry, places it in the world or
 * within the nearest body, and creates the backend object. What was handed over is stored in
 * `applied`. SyncFields later compares the live fields with it: a changed size, centre or scale
 * means a full Rebuild, while trigger, material, layer and pose go through smaller setters. Any
 * new field given to the backend needs its place in both paths.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

// Also used to compare scales, not just positions.
bool SamePose(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(a - b) < 1e-6f;
}

} // namespace

// Takes the public fields only: the clone starts without system, handles or applied state and gets
// its own backend collider when it is enabled.
Collider::Collider(const Collider& o)
    : Component(o), isTrigger(o.isTrigger), center(o.center), friction(o.friction), bounce(o.bounce) {}

uint64_t Collider::UserValue() const {
    return PackHandle(GetHandle());
}

// Only Colliders' handles are ever handed to the backend, and a gone one resolves to nothing.
Collider* Collider::FromUser(uint64_t user) {
    return static_cast<Collider*>(Entity::Resolve(UnpackHandle(user)));
}

// Searches from the collider's own object upward. A body that has no backend id is passed over, so
// the search can go on to an ancestor; an empty result means static.
Ref<Rigidbody> Collider::FindBody() const {
    for (GameObject* o = &gameObject(); o; o = o->parent()) {
        std::vector<Rigidbody*> found;
        o->GetComponents<Rigidbody>(found);
        for (Rigidbody* b : found) {
            if (b->PhysicsId()) {
                return Ref<Rigidbody>(b);
            }
        }
    }
    return {};
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
    // While built on a body, the backend's answer is used, which is the body it was really built
    // on even if the hierarchy has changed since.
    if (bodyId && system) {
        return Ref<Rigidbody>(Rigidbody::FromUser(system->Backend().BodyUser(bodyId.value)));
    }
    return FindBody();
}

void Collider::OnEnable() {
    system = &PhysicsSystem::For(world());
    // The system has to be set before Rebuild, which returns at once without it.
    system->Add(this);
    Rebuild();
}

void Collider::OnDisable() {
    DestroyBackend();
    if (system) {
        system->Remove(this);
    }
}

void Collider::DestroyBackend() {
    if (!id || !system) {
        id.value = 0;
        return;
    }
    system->Backend().DestroyCollider(id.value);
    // Both handles are cleared before the exits are delivered, so code run by the delivery finds
    // this collider already out of the world.
    id.value = 0;
    bodyId.value = 0;
    system->DeliverPendingExits();
}

// Leaves out the transform versions, layer and local pose; Rebuild records those itself once the
// collider exists.
void Collider::Remember() {
    applied.trigger = isTrigger;
    applied.center = center;
    applied.scale = AbsScale(transform());
    applied.friction = friction;
    applied.bounce = bounce;
    ShapeNumbers(applied.a, applied.b, applied.c);
}

void Collider::Rebuild() {
    if (!system) {
        return;
    }
    DestroyBackend();
    if (!isActiveAndEnabled() || gameObject().IsDestroyPending()) {
        return;
    }
    ColliderDesc d;
    glm::vec3 offset;
    glm::quat rot;
    if (!Describe(d.shape, offset, rot)) {
        Log::Warning("physics: " + gameObject().Path() + ": " + Type().name +
                     " has a bad size; it is left out");
        // Remembered although nothing was built: a zero size, for example, would otherwise look
        // changed at each step and log the warning again.
        Remember();
        return;
    }
    const Transform& t = transform();
    glm::vec3 worldPos = t.TransformPoint(offset);
    glm::quat worldRot = t.rotation() * rot;
    Ref<Rigidbody> body = FindBody();
    if (body) {
        const Transform& bt = body->transform();
        glm::quat inv = glm::inverse(bt.rotation());
        // The pose within the body, without the body's scale, so distances stay in world units.
        // For an unrotated body at (5, 0, 0), a collider at (7, 1, 0) gets (2, 1, 0).
        d.position = inv * (worldPos - bt.position());
        d.rotation = inv * worldRot;
        d.body = body->PhysicsId();
    } else {
        d.position = worldPos;
        d.rotation = worldRot;
    }
    d.trigger = isTrigger;
    d.layer = gameObject().layer();
    d.friction = std::isfinite(friction) ? friction : 0.6f;
    d.bounce = std::isfinite(bounce) ? bounce : 0.0f;
    d.user = UserValue();
    id.value = system->Backend().CreateCollider(d);
    // Zero marks a static collider, and SyncFields picks world or local poses by it.
    bodyId.value = body ? body->PhysicsId() : 0;
    Remember();
    applied.version = t.Version();
    applied.scaleVersion = t.Version();
    applied.layer = d.layer;
    applied.localPos = d.position;
    applied.localRot = d.rotation;
}

void Collider::SyncFields() {
    float a, b, c;
    ShapeNumbers(a, b, c);
    const Transform& t = transform();
    // The scale is only worked out again when the transform changed since it was last the same.
    const bool sameScale = t.Version() == applied.scaleVersion || SamePose(AbsScale(t), applied.scale);
    // These change the geometry itself, so the collider is made anew. This comes before the id
    // test so that a collider left out for a bad size returns once its size is mended.
    if (a != applied.a || b != applied.b || c != applied.c || center != applied.center || !sameScale) {
        Rebuild();
        return;
    }
    // The scale was found equal at this version, so it is not computed again until the transform
    // changes.
    applied.scaleVersion = t.Version();
    if (!id) {
        return;
    }
    PhysicsWorld& w = system->Backend();
    if (isTrigger != applied.trigger) {
        w.SetTrigger(id.value, isTrigger);
        // Turning the trigger flag can end overlaps, so pending exits go out now and not at some
        // later step.
        system->DeliverPendingExits();
        applied.trigger = isTrigger;
    }
    if (friction != applied.friction || bounce != applied.bounce) {
        w.SetMaterial(id.value, friction, bounce);
        applied.friction = friction;
        applied.bounce = bounce;
    }
    if (applied.layer != gameObject().layer()) {
        applied.layer = gameObject().layer();
        w.SetLayer(id.value, applied.layer);
    }
    // Only the pose is left to check, and it depends on the transform alone.
    if (t.Version() == applied.version) {
        return;
    }
    applied.version = t.Version();
    // Follow the transform: a static collider moves in the world, one on a body moves within it
    // (only when its pose relative to the body really changed).
    glm::vec3 worldPos = t.TransformPoint(center);
    glm::quat worldRot = t.rotation() * ShapeRotation();
    if (!bodyId) {
        w.SetColliderPose(id.value, worldPos, worldRot);
        return;
    }
    Ref<Rigidbody> body = attachedRigidbody();
    // On the body's own object both share one transform, so moving it cannot change the pose
    // within the body.
    if (!body || &body->gameObject() == &gameObject()) {
        return;
    }
    const Transform& bt = body->transform();
    glm::quat inv = glm::inverse(bt.rotation());
    glm::vec3 local = inv * (worldPos - bt.position());
    glm::quat localRot = inv * worldRot;
    // The absolute dot treats q and -q as the same turn. The limit ignores turns under about 0.16
    // degrees, but the comparison is with the last pose handed over, so slow drift adds up until
    // it is applied.
    if (!SamePose(local, applied.localPos) ||
        std::fabs(glm::dot(localRot, applied.localRot)) < 1.0f - 1e-6f) {
        w.SetColliderPose(id.value, local, localRot);
        applied.localPos = local;
        applied.localRot = localRot;
    }
}

// Takes effect at once when a backend collider exists; otherwise the flag is just stored and the
// next Rebuild uses it.
void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    if (id && system) {
        system->Backend().SetTrigger(id.value, trigger);
        applied.trigger = trigger;
        system->DeliverPendingExits();
    }
}

Aabb Collider::bounds() const {
    if (id && system) {
        return system->Backend().Bounds(id.value);
    }
    // Not in the world: a box of no size at the object's position.
    glm::vec3 p = transform().position();
    return Aabb{p, p};
}

// ---- Box, sphere, capsule, mesh ----

bool BoxCollider::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    glm::vec3 scale = AbsScale(transform());
    s.type = ShapeType::Box;
    // Size (2, 2, 2) under scale (1, -3, 1) gives half extents (1, 3, 1).
    s.halfExtents = size * scale * 0.5f;
    offset = center;
    rot = glm::quat(1, 0, 0, 0);
    // NaN fails the > 0 tests, and isfinite stops infinity.
    return s.halfExtents.x > 0 && s.halfExtents.y > 0 && s.halfExtents.z > 0 &&
           std::isfinite(s.halfExtents.x) && std::isfinite(s.halfExtents.y) && std::isfinite(s.halfExtents.z);
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, size);
}

bool SphereCollider::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    glm::vec3 scale = AbsScale(transform());
    s.type = ShapeType::Sphere;
    // A sphere cannot be stretched, so the largest axis decides and the shape covers the scaled
    // object.
    s.radius = radius * std::max({scale.x, scale.y, scale.z});
    offset = center;
    rot = glm::quat(1, 0, 0, 0);
    return s.radius > 0 && std::isfinite(s.radius);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, radius);
}

bool CapsuleCollider::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    glm::vec3 scale = AbsScale(transform());
    int axis = std::clamp(direction, 0, 2);
    float along = scale[axis];
    // The modulo picks the two axes across the capsule: for direction 2 they are 0 and 1. With
    // scale (1, 3, 2), radius 0.5 and height 2 become radius 1.5 and height 4.
    float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    s.type = ShapeType::Capsule;
    s.radius = radius * across;
    s.height = height * along;
    offset = center;
    rot = ShapeRotation();
    return s.radius > 0 && s.height > 0 && std::isfinite(s.radius) && std::isfinite(s.height);
}

glm::quat CapsuleCollider::ShapeRotation() const {
    // The backend's capsule lies along y.
    int axis = std::clamp(direction, 0, 2);
    // Turning y by 90 degrees about z gives -x, which serves as well as +x because a capsule is
    // the same at both ends.
    return axis == 0   ? glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))
           : axis == 2 ? glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))
                       : glm::quat(1, 0, 0, 0);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, radius, height, direction);
}

void MeshCollider::SetMesh(std::vector<glm::vec3> points, std::vector<int> triangles) {
    vertices = std::move(points);
    indices = std::move(triangles);
    // Needed here because SyncFields compares only the convex flag and the element counts: a new
    // mesh with equal counts would go unnoticed.
    Rebuild();
}

bool MeshCollider::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    // The sign is kept, unlike in the other shapes, so a mirrored object gets a mirrored mesh.
    glm::vec3 scale = transform().lossyScale();
    s.type = convex ? ShapeType::Convex : ShapeType::Mesh;
    s.points.clear();
    s.points.reserve(vertices.size());
    for (const glm::vec3& v : vertices) {
        s.points.push_back(v * scale);
    }
    s.indices.clear();
    if (!convex) {
        for (int i : indices) {
            // A negative index would wrap in the unsigned cast, -1 becoming 4294967295, so the
            // whole mesh is refused.
            if (i < 0) {
                return false;
            }
            s.indices.push_back(static_cast<uint32_t>(i));
        }
    }
    offset = center;
    rot = glm::quat(1, 0, 0, 0);
    // A hull with volume needs at least four points; a mesh needs some indices.
    return convex ? s.points.size() >= 4 : !s.indices.empty();
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, convex, vertices, indices);
}

// Only the concrete types are registered; Collider itself is abstract.
DZ_REGISTER_COMPONENT(BoxCollider)
DZ_REGISTER_COMPONENT(SphereCollider)
DZ_REGISTER_COMPONENT(CapsuleCollider)
DZ_REGISTER_COMPONENT(MeshCollider)

} // namespace dz
