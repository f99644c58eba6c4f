/*
 * Keeps a local pose as the source of truth and derives the world pose from it on demand. Setters,
 * including those that take world values and convert them through the parent, write the local
 * fields and mark the subtree dirty. Readers of world values go through UpdateWorld, which
 * rebuilds the cached matrix and rotation after bringing the ancestors up to date.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/math/Rotation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace dz {

glm::quat EulerDegreesToQuat(const glm::vec3& degrees) {
    return EulerToQuat(degrees);
}

Transform* Transform::parent() const {
    GameObject* p = owner->parent();
    return p ? &p->transform : nullptr;
}

// A changed transform is marked with its whole subtree, so a dirty one has only dirty
// descendants (reading a pose cleans the ancestors first). Marking one that is already dirty then
// has nothing left to do: its version has moved since anyone last read it (Version() reads the
// pose), and so has every descendant's. A figure's animator writes each bone's position and
// rotation a frame: without this each write walked the bone's whole subtree again.
void Transform::MarkChanged() {
    if (dirty)
        return;
    dirty = true;
    ++version;
    for (GameObject* child : owner->children())
        child->transform.MarkChanged();
}

// Asking the parent for its matrix runs its own UpdateWorld first, so the recursion climbs until
// it meets a clean ancestor or the root. That keeps a clean transform from ever sitting below a
// dirty one, which MarkChanged relies on.
void Transform::UpdateWorld() const {
    if (!dirty)
        return;
    // Applied right to left: scale, rotation, translation. With scale 2, a 90 degree turn about z
    // and position (5, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (5, 2,
    // 0).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPos) * glm::mat4_cast(localRot) *
                      glm::scale(glm::mat4(1.0f), localScl);
    if (const Transform* p = parent()) {
        world = p->localToWorldMatrix() * local;
        // The rotation is composed separately because the matrix also carries scale, which would
        // have to be removed to read a rotation back.
        worldRot = NormalizeOrIdentity(p->rotation() * localRot);
    } else {
        world = local;
        worldRot = localRot;
    }
    dirty = false;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPos = p;
    MarkChanged();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    localRot = NormalizeOrIdentity(q);
    MarkChanged();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScl = s;
    MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    localPos = p;
    localRot = NormalizeOrIdentity(q);
    MarkChanged();
}

glm::vec3 Transform::localEulerAngles() const {
    return QuatToEuler(localRot);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(EulerToQuat(degrees));
}

glm::vec3 Transform::position() const {
    UpdateWorld();
    return glm::vec3(world[3]);
}

glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRot;
}

glm::vec3 Transform::lossyScale() const {
    UpdateWorld();
    // Measured as the lengths of the matrix's columns, so no component is negative.
    return glm::vec3(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                     glm::length(glm::vec3(world[2])));
}

void Transform::SetPosition(const glm::vec3& p) {
    if (const Transform* par = parent())
        localPos = par->InverseTransformPoint(p);
    else
        localPos = p;
    MarkChanged();
}

void Transform::SetRotation(const glm::quat& q) {
    glm::quat n = NormalizeOrIdentity(q);
    // World rotation is parent times local, so the parent's part is undone from the left: under a
    // parent turned 30 degrees about y, a world turn of 90 about y is stored as 60.
    if (const Transform* par = parent())
        localRot = NormalizeOrIdentity(glm::inverse(par->rotation()) * n);
    else
        localRot = n;
    MarkChanged();
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // Both calls read only the parent's pose, so neither disturbs the other, and the second one's
    // MarkChanged returns at once.
    SetRotation(q);
    SetPosition(p);
}

glm::vec3 Transform::eulerAngles() const {
    return QuatToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(EulerToQuat(degrees));
}

void Transform::SetUp(const glm::vec3& v) {
    // Built afresh from world +Y, so the earlier heading is not kept.
    SetRotation(FromToRotation(glm::vec3(0, 1, 0), v));
}
void Transform::SetForward(const glm::vec3& v) {
    SetRotation(LookRotation(v, glm::vec3(0, 1, 0)));
}

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    // Inverted anew on each call; only the forward matrix is cached.
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    // Through rotation and scale separately, which stays exact for a zero-scale axis elsewhere.
    glm::vec3 local = glm::inverse(rotation()) * (p - position());
    // For a transform at (5, 0, 0) with scale 2 and no rotation, the world point (9, 0, 0) gives 4
    // / 2 = 2 on x. An axis of zero scale gives 0 instead of a division by zero.
    glm::vec3 s = lossyScale();
    for (int i = 0; i < 3; ++i)
        local[i] = s[i] != 0.0f ? local[i] / s[i] : 0.0f;
    return local;
}

glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    // With w = 0 the translation drops out, while rotation and scale still apply.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(const glm::vec3& delta, bool selfSpace) {
    SetPosition(position() + (selfSpace ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool selfSpace) {
    glm::quat r = EulerToQuat(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (selfSpace)
        SetLocalRotation(localRot * r);
    else
        SetRotation(r * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, bool selfSpace) {
    glm::quat r = AngleAxis(degrees, axis);
    if (selfSpace)
        SetLocalRotation(localRot * r);
    else
        SetRotation(r * rotation());
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::quat r = AngleAxis(degrees, axis);
    // The offset from the point is turned, then added back: from (3, 0, 0), 180 degrees about y
    // around (1, 0, 0) leads to (-1, 0, 0). The object's own rotation then takes the same turn.
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left as it is.
    if (glm::dot(d, d) > 0.0f)
        SetRotation(LookRotation(d, worldUp));
}

} // namespace dz
