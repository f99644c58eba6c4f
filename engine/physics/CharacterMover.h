#pragma once
// The character mover: an upright capsule moved only by Move (collide and slide, steps, slope
// limit), never pushed by bodies. It is a collider, so queries hit it and trigger volumes
// report it. Hit calls (OnMoverHit) go to the components on its object after each move.

#include "engine/physics/Collider.h"

namespace dz {

class CharacterMover final : public Collider {
public:
    // The capsule, in the object's frame (scaled with it); `center` is the shared collider field.
    float height = 2.0f; // total, caps included
    float radius = 0.5f;
    float slopeLimit = 45.0f;       // degrees: steeper ground is not walked up
    float stepOffset = 0.3f;        // steps up to this height are climbed
    float skinWidth = 0.08f;        // gap kept to what it touches
    float minMoveDistance = 0.001f; // shorter moves only refresh the flags

    CharacterMover() = default;
    CharacterMover(const CharacterMover& other);

    // Moves by `motion` (units, this frame), returns the collision flags (kMoverSides | ...).
    uint8_t Move(const glm::vec3& motion);
    // Moves at `speed` units per second horizontally with gravity added here; returns grounded.
    bool SimpleMove(const glm::vec3& speed);
    bool isGrounded() const;
    uint8_t collisionFlags() const;
    glm::vec3 velocity() const; // the last move's displacement / its frame time
    // As Rigidbody::SetCollisionGroup: the capsule never meets bodies of its group (its own bones).
    void SetCollisionGroup(uint64_t group);

    void OnEnable() override;
    static void Reflect(TypeBuilder<CharacterMover>& t);
    bool Describe(ShapeDesc& shape, glm::vec3& offset, glm::quat& rotation) const override;
    void Rebuild() override;
    void SyncFields() override;

protected:
    void DestroyBackend() override;
    void ShapeNumbers(float& a, float& b, float& c) const override { a = radius, b = height, c = 0; }

private:
    glm::vec3 CapsuleCenter() const;
    void ApplyShape();
    uint64_t seenVersion = 0;
    float fallSpeed = 0.0f; // SimpleMove's own gravity
    uint64_t group = 0;
    struct Settings {
        float slope = 45, step = 0.3f, skin = 0.08f, minMove = 0.001f;
    } appliedSettings;
};

} // namespace dz
