#pragma once
// Position, rotation and scale of an object, local to its parent. World values are derived on
// demand and cached; writing any of them marks the subtree changed so attached colliders and
// renderers follow (a written position is a teleport).

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace dz {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner; }
    Transform* parent() const;

    // Local pose.
    const glm::vec3& localPosition() const { return localPos; }
    const glm::quat& localRotation() const { return localRot; }
    const glm::vec3& localScale() const { return localScl; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    // Degrees, each in [0, 360) when read back.
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    // Setting up to v is the from-to rotation from world up; forward, the look rotation with world up.
    void SetUp(const glm::vec3& v);
    void SetForward(const glm::vec3& v);

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
    glm::vec3 TransformVector(const glm::vec3& v) const;

    void Translate(const glm::vec3& delta, bool selfSpace = true);
    // Rotates by Euler degrees about the object's own axes (or the world's).
    void Rotate(const glm::vec3& eulerDegrees, bool selfSpace = true);
    void Rotate(const glm::vec3& axis, float degrees, bool selfSpace = true);
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Bumps whenever this transform's world pose changes (also through a parent). Reading it
    // brings the world pose up to date, so a change after the read always shows as a new one.
    uint64_t Version() const {
        UpdateWorld();
        return version;
    }

private:
    friend class GameObject;
    friend class World;
    void MarkChanged();
    void UpdateWorld() const;

    GameObject* owner;
    glm::vec3 localPos{0.0f};
    glm::quat localRot{1, 0, 0, 0};
    glm::vec3 localScl{1.0f};
    mutable glm::mat4 world{1.0f};
    mutable glm::quat worldRot{1, 0, 0, 0};
    mutable bool dirty = true;
    uint64_t version = 1;
};

} // namespace dz
