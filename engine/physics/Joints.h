#pragma once
// Joints between the Rigidbody on their object and a connected body (or the world when none is
// named), for ragdolls set up in scene data. Anchor and axes are in the object's frame; angles
// in degrees. A joint is made at the first physics step where both bodies exist, and made again
// if a body was rebuilt.

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

namespace dz {

class Rigidbody;
class PhysicsSystem;
class PhysicsWorld;

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody; // empty: fixed to the world
    glm::vec3 anchor{0.0f};

    Joint() = default;
    Joint(const Joint& other) : Component(other), connectedBody(other.connectedBody), anchor(other.anchor) {}
    void OnEnable() override;
    void OnDisable() override;
    // Engine side: makes the joint when it is missing and both bodies are there.
    void Sync();
    JointId PhysicsId() const { return id.value; }

protected:
    template <class T> static void ReflectCommon(TypeBuilder<T>& t) { DZ_FIELDS(t, connectedBody, anchor); }
    virtual JointId Create(PhysicsWorld& w, BodyId self, BodyId other,
                           const glm::vec3& worldAnchor) const = 0;
    PhysicsSystem* system = nullptr;
    PhysicsHandle id;
    PhysicsHandle selfBody, otherBody;
};

class HingeJoint final : public Joint {
public:
    glm::vec3 axis{1, 0, 0};
    bool useLimits = false;
    float minAngle = 0.0f, maxAngle = 0.0f;
    static void Reflect(TypeBuilder<HingeJoint>& t);

protected:
    JointId Create(PhysicsWorld& w, BodyId self, BodyId other, const glm::vec3& worldAnchor) const override;
};

class ConeTwistJoint final : public Joint {
public:
    glm::vec3 twistAxis{1, 0, 0};
    float swing1 = 45.0f, swing2 = 45.0f, twist = 20.0f;
    static void Reflect(TypeBuilder<ConeTwistJoint>& t);

protected:
    JointId Create(PhysicsWorld& w, BodyId self, BodyId other, const glm::vec3& worldAnchor) const override;
};

class FixedJoint final : public Joint {
public:
    static void Reflect(TypeBuilder<FixedJoint>& t);

protected:
    JointId Create(PhysicsWorld& w, BodyId self, BodyId other, const glm::vec3& worldAnchor) const override;
};

} // namespace dz
