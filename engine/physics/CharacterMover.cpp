/*
 * Drives a backend capsule from the component's fields and brings the result back to the
 * transform. Move first syncs fields and transform into the backend, lets it slide the capsule,
 * writes the new position back and then calls the hit hooks. SimpleMove adds its own falling speed
 * on top of Move. The transform version in seenVersion tells the mover's own writes from those of
 * game code, so whatever hands the backend a position must also record the version.
 */
#include "engine/physics/CharacterMover.h"

#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace dz {

// Only the settings are copied. The collision group, the falling speed and the backend mover are
// not, so a clone has to be given its group again.
CharacterMover::CharacterMover(const CharacterMover& o)
    : Collider(o), height(o.height), radius(o.radius), slopeLimit(o.slopeLimit), stepOffset(o.stepOffset),
      skinWidth(o.skinWidth), minMoveDistance(o.minMoveDistance) {}

glm::vec3 CharacterMover::CapsuleCenter() const {
    // With no centre offset the rotation and scale cannot matter, so they are not read.
    if (center == glm::vec3(0.0f)) {
        return transform().position();
    }
    glm::vec3 s = transform().lossyScale();
    return transform().position() + transform().rotation() * (center * s);
}

bool CharacterMover::Describe(ShapeDesc& s, glm::vec3& offset, glm::quat& rot) const {
    // A mirrored (negative) scale still gives a positive size. Radius 0.5 and height 2 under scale
    // (1, 2, 3) become radius 1.5 and height 4.
    glm::vec3 scale = glm::abs(transform().lossyScale());
    s.type = ShapeType::Capsule;
    s.radius = radius * std::max(scale.x, scale.z);
    s.height = height * scale.y;
    offset = center;
    rot = glm::quat(1, 0, 0, 0);
    return s.radius > 0 && s.height > 0 && std::isfinite(s.radius) && std::isfinite(s.height);
}

void CharacterMover::OnEnable() {
    // A fall cut short by disabling must not go on at its old speed.
    fallSpeed = 0.0f;
    Collider::OnEnable();
}

// The id here names a mover, not a plain collider, so the base version must not run on it. The
// base OnDisable arrives here through the virtual call.
void CharacterMover::DestroyBackend() {
    if (id && system) {
        system->Backend().DestroyMover(id.value);
        system->DeliverPendingExits();
    }
    id.value = 0;
}

void CharacterMover::Rebuild() {
    if (!system) {
        return;
    }
    // Destroyed before the active check, so a rebuild of a disabled object just removes its mover.
    DestroyBackend();
    if (!isActiveAndEnabled() || gameObject().IsDestroyPending()) {
        return;
    }
    ShapeDesc s;
    glm::vec3 offset;
    glm::quat rot;
    MoverDesc d;
    // With a bad size the descriptor's own radius and height stand, and a mover is still created.
    if (Describe(s, offset, rot)) {
        d.radius = s.radius;
        d.height = s.height;
    }
    d.position = CapsuleCenter();
    d.slopeLimit = slopeLimit;
    d.stepOffset = stepOffset;
    d.skinWidth = skinWidth;
    d.minMoveDistance = minMoveDistance;
    d.layer = gameObject().layer();
    d.user = UserValue();
    d.group = group;
    id.value = system->Backend().CreateMover(d);
    // From here on, what the backend was given is recorded, so the next SyncFields finds nothing
    // to do.
    Remember();
    appliedSettings = {slopeLimit, stepOffset, skinWidth, minMoveDistance};
    applied.layer = d.layer;
    seenVersion = transform().Version();
}

// Kept in the field as well, because Rebuild makes a new mover that needs the group again.
void CharacterMover::SetCollisionGroup(uint64_t g) {
    group = g;
    if (id && system) {
        system->Backend().SetMoverGroup(id.value, g);
    }
}

void CharacterMover::ApplyShape() {
    ShapeDesc s;
    glm::vec3 offset;
    glm::quat rot;
    // A bad size leaves the backend's old shape in place; Remember below still records the
    // numbers, so an unchanged bad size is not tried again each step. The caller must have checked
    // that a mover exists.
    if (Describe(s, offset, rot)) {
        system->Backend().SetMoverShape(id.value, s.radius, s.height);
    }
    system->Backend().SetMoverPosition(id.value, CapsuleCenter());
    Remember();
}

// Height, radius and centre take effect at once (the next move pushes out of what it now
// overlaps); a transform written by game code teleports the capsule.
void CharacterMover::SyncFields() {
    if (!id) {
        return;
    }
    PhysicsWorld& w = system->Backend();
    float a, b, c;
    ShapeNumbers(a, b, c);
    // The scale is only read again when the transform changed.
    bool moved = transform().Version() != seenVersion;
    if (a != applied.a || b != applied.b || center != applied.center ||
        (moved && glm::length(glm::abs(transform().lossyScale()) - applied.scale) > 1e-6f)) {
        ApplyShape();
        seenVersion = transform().Version();
    } else if (transform().Version() != seenVersion) {
        // Only the pose changed, so the capsule is teleported without touching its shape.
        w.SetMoverPosition(id.value, CapsuleCenter());
        seenVersion = transform().Version();
    }
    if (slopeLimit != appliedSettings.slope || stepOffset != appliedSettings.step ||
        skinWidth != appliedSettings.skin || minMoveDistance != appliedSettings.minMove) {
        w.SetMoverSettings(id.value, slopeLimit, stepOffset, skinWidth, minMoveDistance);
        appliedSettings = {slopeLimit, stepOffset, skinWidth, minMoveDistance};
    }
    // The layer the backend was given is kept here: asking the backend would touch its record of
    // every mover on every step.
    if (applied.layer != gameObject().layer()) {
        applied.layer = gameObject().layer();
        w.SetMoverLayer(id.value, applied.layer);
    }
}

namespace {

// A crowd's movers touch each other all the time, mostly with nobody listening.
bool TakesHits(const GameObject& o) {
    // Looks at the hook bits of each component's type, so no component is called just to find out.
    for (const Component* c : o.components()) {
        if (c->Type().hooks & HookMoverHit) {
            return true;
        }
    }
    return false;
}

} // namespace

uint8_t CharacterMover::Move(const glm::vec3& motion) {
    if (!id || !system || !isActiveAndEnabled()) {
        return 0;
    }
    // Direct field writes and teleports made since the last step must count for this move.
    SyncFields();
    PhysicsWorld& w = system->Backend();
    const bool listened = TakesHits(gameObject());
    uint8_t flags = w.Move(id.value, motion, Time::DeltaTime(), listened);
    // The backend tracks the capsule's centre, not the object's origin. With the centre 1 above
    // the origin, a mover at y = 5 puts the object at y = 4.
    glm::vec3 offset = CapsuleCenter() - transform().position();
    transform().SetPosition(w.MoverPosition(id.value) - offset);
    // Without this the next SyncFields would take the write above for a teleport.
    seenVersion = transform().Version();
    const std::vector<MoverHitInfo>& raw = w.LastMoveHits(id.value);
    if (raw.empty()) {
        return flags;
    }
    // Collected first, called after: a hit call may move, switch off or destroy the mover.
    constexpr size_t kInline = 16;
    // The first 16 hits need no heap allocation; the 17th (index 16) goes to more[0].
    MoverHit inlineHits[kInline];
    std::vector<MoverHit> more;
    size_t count = 0;
    for (const MoverHitInfo& h : raw) {
        // The reference into the vector is used only within this pass, so later growth does no
        // harm.
        MoverHit& m = count < kInline ? inlineHits[count] : more.emplace_back();
        ++count;
        m.mover = Ref<CharacterMover>(this);
        m.collider = Ref<Collider>(Collider::FromUser(h.user));
        m.gameObject = m.collider ? Ref<GameObject>(&m.collider->gameObject()) : Ref<GameObject>();
        m.rigidbody = Ref<Rigidbody>(h.body ? Rigidbody::FromUser(h.bodyUser) : nullptr);
        m.point = h.point;
        m.normal = h.normal;
        m.moveDirection = h.moveDirection;
        m.moveLength = h.moveLength;
    }
    Ref<GameObject> self(&gameObject());
    for (size_t k = 0; k < count; ++k) {
        const MoverHit& h = k < kInline ? inlineHits[k] : more[k - kInline];
        // The object and its component count are checked again before each call, since the
        // previous one may have changed them. Once the object is gone or inactive, the remaining
        // hits are dropped.
        for (size_t i = 0; self && self->activeInHierarchy() && i < self->components().size(); ++i) {
            self->components()[i]->OnMoverHit(h);
        }
    }
    // A local copy, so nothing is read from a mover that a hit call may have destroyed.
    return flags;
}

// The y of the given speed is ignored. With gravity -10 and dt 0.1, a fall from rest has speed -1
// after one frame and -2 after two, dropping 0.1 and then 0.2.
bool CharacterMover::SimpleMove(const glm::vec3& speed) {
    float dt = Time::DeltaTime();
    if (isGrounded()) {
        fallSpeed = 0.0f;
    }
    // Added even when grounded, so each move still presses down and can find the ground again.
    fallSpeed += PhysicsSystem::Gravity().y * dt;
    Move(glm::vec3(speed.x * dt, fallSpeed * dt, speed.z * dt));
    return isGrounded();
}

bool CharacterMover::isGrounded() const {
    return id && system && system->Backend().IsGrounded(id.value);
}

uint8_t CharacterMover::collisionFlags() const {
    return id && system ? system->Backend().MoverFlagsOf(id.value) : 0;
}

glm::vec3 CharacterMover::velocity() const {
    return id && system ? system->Backend().MoverVelocity(id.value) : glm::vec3(0.0f);
}

void CharacterMover::Reflect(TypeBuilder<CharacterMover>& t) {
    ReflectCommon(t);
    DZ_FIELDS(t, height, radius, slopeLimit, stepOffset, skinWidth, minMoveDistance);
    // The two properties have no setter: they are read from the backend.
    t.Property<bool>(
        "isGrounded", [](const CharacterMover& m) { return m.isGrounded(); }, nullptr);
    t.Property<glm::vec3>(
        "velocity", [](const CharacterMover& m) { return m.velocity(); }, nullptr);
}

DZ_REGISTER_COMPONENT(CharacterMover)

} // namespace dz
