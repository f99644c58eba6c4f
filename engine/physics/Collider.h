#pragma once
// Collider components. A collider belongs to the nearest enabled Rigidbody on its object or an
// ancestor (several colliders under one body make a compound); without one it is static.
// Fields may be written at any time: a changed trigger flag, size or centre is applied at once
// through the setters, or at the next physics step when the field is written directly.

#include "engine/core/Component.h"
#include "engine/physics/PhysicsHits.h"
#include "engine/physics/PhysicsTypes.h"

#include <vector>

namespace dz {

class PhysicsSystem;
class Rigidbody;

// A backend handle that a clone never copies.
struct PhysicsHandle {
    uint32_t value = 0;
    PhysicsHandle() = default;
    PhysicsHandle(const PhysicsHandle&) {}
    PhysicsHandle& operator=(const PhysicsHandle&) { return *this; }
    explicit operator bool() const { return value != 0; }
};

class Collider : public Component {
public:
    bool isTrigger = false; // a volume that reports what enters it instead of blocking
    glm::vec3 center{0.0f}; // in the object's frame, scaled with it
    float friction = 0.6f;  // 0..1 and up; bad values read as 0.6
    float bounce = 0.0f;    // restitution 0..1

    Collider() = default;
    Collider(const Collider& other);

    void SetTrigger(bool trigger);
    // Bounds in world space (empty at the object's position while not in the world).
    Aabb bounds() const;
    // The body this collider belongs to (its own object's or an ancestor's), if any.
    Ref<Rigidbody> attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    // The fields every collider type shares, registered by each type's Reflect.
    template <class T> static void ReflectCommon(TypeBuilder<T>& t) {
        DZ_FIELDS(t, isTrigger, center, friction, bounce);
    }

    // Engine side: the geometry in the object's frame with scale applied, its pose in that frame.
    virtual bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const = 0;
    // Re-creates the backend collider (after a body came or went, or the shape changed).
    virtual void Rebuild();
    // Applies fields written directly since the last step; called by the physics system.
    virtual void SyncFields();
    // The backend collider (0 while not in the world).
    ColliderId PhysicsId() const { return id.value; }
    // The value the backend hands back for this collider.
    uint64_t UserValue() const;
    static Collider* FromUser(uint64_t user);

protected:
    virtual void DestroyBackend();
    PhysicsSystem* system = nullptr;
    PhysicsHandle id;
    PhysicsHandle bodyId; // the body it was built on (0 for static)
    // What was last handed to the backend, to notice direct field writes.
    struct Applied {
        bool trigger = false;
        glm::vec3 center{0.0f};
        glm::vec3 scale{1.0f};
        float friction = 0.6f, bounce = 0.0f;
        float a = 0, b = 0, c = 0; // shape numbers, per type
        uint64_t version = 0;      // of the transform
        uint64_t scaleVersion = 0; // of the transform when the scale was last found the same
        int layer = 0;             // the backend's, kept here so a step need not ask it
        glm::vec3 localPos{0.0f};  // pose within the body
        glm::quat localRot{1, 0, 0, 0};
    } applied;
    // The shape's turn within the object's frame (capsules along x or z).
    virtual glm::quat ShapeRotation() const { return glm::quat(1, 0, 0, 0); }
    virtual void ShapeNumbers(float& a, float& b, float& c) const = 0;
    void Remember();
    Ref<Rigidbody> FindBody() const;
    friend class PhysicsSystem;
    friend class Rigidbody;
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f}; // full size in the object's frame; each > 0
    static void Reflect(TypeBuilder<BoxCollider>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;

protected:
    void ShapeNumbers(float& a, float& b, float& c) const override { a = size.x, b = size.y, c = size.z; }
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f; // > 0, scaled by the largest axis of the object's scale
    static void Reflect(TypeBuilder<SphereCollider>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;

protected:
    void ShapeNumbers(float& a, float& b, float& c) const override { a = radius, b = c = 0; }
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f; // > 0
    float height = 2.0f; // total, caps included
    int direction = 1;   // the axis it lies along: 0 x, 1 y, 2 z
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;

protected:
    void ShapeNumbers(float& a, float& b, float& c) const override {
        a = radius, b = height, c = static_cast<float>(direction);
    }
    glm::quat ShapeRotation() const override;
};

// A triangle mesh: static level geometry, or a convex hull of its vertices when `convex` (the
// only kind a dynamic body may carry).
class MeshCollider final : public Collider {
public:
    bool convex = false;
    std::vector<glm::vec3> vertices; // in the object's frame
    std::vector<int> indices;        // three per triangle (not needed when convex)
    void SetMesh(std::vector<glm::vec3> points, std::vector<int> triangles);
    static void Reflect(TypeBuilder<MeshCollider>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;

protected:
    void ShapeNumbers(float& a, float& b, float& c) const override {
        a = convex ? 1.0f : 0.0f, b = static_cast<float>(vertices.size()),
        c = static_cast<float>(indices.size());
    }
};

} // namespace dz
