#pragma once
// Shots that fly on their own. The weapon clones a bullet template and sends it `SetUp` with its
// flight values; from then on the bullet moves itself every frame by simple integration and tests
// the path it covered with a ray, so a fast bullet never passes a thin wall.
//
// BulletNew, the advanced bullet: gravity drop, a penetration budget spent on colliders that carry
// a PenetrationNew cost, a mark at every entry and exit (BulletMarksNew), a push on struck bodies
// and a visual child turned along the path. BulletSimpleNew: one hit ends it, its effect chosen by
// the struck object's tag, with a tracer. Both send `ApplyDamage` upward from what they strike.
// Bullet only removes its object 0.05 s after first activation (a flash of a shot).

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsHits.h"

#include <glm/vec3.hpp>

#include <span>
#include <string_view>

namespace dz {

enum class HitTypeBullet { BODY = 0, CONCRETE = 1, WOOD = 2, METAL = 3, GLASS = 4, SENTRYGUN = 5 };

// The surface kind of a struck object by its tag, as the entry and as the exit of a bullet sees it.
HitTypeBullet EntryHitType(std::string_view tag);
HitTypeBullet ExitHitType(std::string_view tag);

// What passing through this object costs an advanced bullet's budget. An object without one
// stops every advanced bullet.
class PenetrationNew : public Component {
public:
    int count = 1;
    static void Reflect(TypeBuilder<PenetrationNew>& t);
};

class BulletNew : public Component {
public:
    // Set-up values: damage, impact force, budget, gravity (0: speed / 25), spread, speed.
    static constexpr size_t kSetUpValues = 6;

private:
    float damage = 0.0f;
    float maxHits = 0.0f; // budget left; removed at 0 or less
    float bulletGravity = 0.0f;
    float impactForce = 0.0f;
    float speed = 0.0f;

public:
    float destroyBulletAfter = 2.0f; // s from SetUp

private:
    glm::vec3 velocity{0.0f};
    glm::vec3 newPos{0.0f};
    glm::vec3 oldPos{0.0f};
    bool hasHit = false;
    glm::vec3 direction{0.0f}; // spread drift, added to the velocity every step (not scaled by speed)
    float spread = 0.0f;
    RaycastHit hit;

public:
    HitTypeBullet hitType = HitTypeBullet::CONCRETE;
    AssetRef<Template> bulletMarksTemplate;

private:
    uint32_t id = 0;  // collider last entered
    uint32_t id2 = 0; // collider last exited

public:
    Ref<GameObject> rotate; // the visible slug or tracer, hidden until SetUp
    bool bulletRotation = false;
    int layerMask = -1;

private:
    bool penetrated = false;
    bool armed = false; // SetUp arrived: until then the bullet neither moves nor counts its budget

public:
    void OnCreate() override;
    void OnUpdate() override;
    void SetUp(std::span<const float> info);
    static void Reflect(TypeBuilder<BulletNew>& t);

    // For tests and the benchmark: where the bullet is and how much budget it has left.
    float BudgetLeft() const { return maxHits; }
    glm::vec3 Velocity() const { return velocity; }

private:
    void EntryHit(const RaycastHit& h, const glm::vec3& u);
    void ExitHit(const RaycastHit& h);
    void PlaceMark(const RaycastHit& h, int typeOfProjectile);
};

class BulletSimpleNew : public Component {
public:
    // Set-up values: damage, impact force, spread, speed.
    static constexpr size_t kSetUpValues = 4;

private:
    float damage = 0.0f;
    float impactForce = 0.0f;
    float speed = 0.0f;
    glm::vec3 velocity{0.0f};
    glm::vec3 newPos{0.0f};
    glm::vec3 oldPos{0.0f};
    glm::vec3 direction{0.0f};
    float spread = 0.0f;
    RaycastHit hit;

public:
    float bulletGravity = 0.0f;
    float destroyBulletAfter = 2.0f;
    Ref<GameObject> tracer; // shown 0.02 s after SetUp, turned along the path
    int layerMask = -1;
    AssetRef<Template> Concrete;
    AssetRef<Template> Wood;
    AssetRef<Template> Metal;
    AssetRef<Template> Blood;
    AssetRef<Template> Glass;

    void OnCreate() override;
    void OnUpdate() override;
    Routine SetUp(std::span<const float> info);
    static void Reflect(TypeBuilder<BulletSimpleNew>& t);

private:
    void SimpleHit(const RaycastHit& h, const glm::vec3& u);
    bool done = false;
};

class Bullet : public Component {
public:
    void OnStart() override;
    static void Reflect(TypeBuilder<Bullet>&) {}
};

} // namespace dz
