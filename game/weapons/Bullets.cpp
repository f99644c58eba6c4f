/*
 * Flies bullets by stepping a position each frame and casting a ray over the ground covered. Both
 * moving kinds take their flight values from SetUp, which also starts their lifetime, and share
 * the helpers for drift, damage and push. BulletNew pays for each collider it enters out of
 * maxHits, then looks backward for the face it left by, with id and id2 remembering the colliders
 * already handled. BulletSimpleNew ends at its first struck collider. In both, effects are placed
 * before damage is sent, because the damage may remove the struck object.
 */
#include "game/weapons/Bullets.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/Damage.h"
#include "game/enemies/DamageMessages.h"
#include "game/weapons/BulletMarks.h"

#include <cmath>
#include <string>

namespace dz {

namespace {

// The drift of a shot: the bullet's rotation applied to (spread·(1 − 2a), spread·(1 − 2b), 1).
glm::vec3 SpreadDrift(const Transform& t, float spread) {
    // Drawn in statements of their own, so x gets the first value and y the second; as constructor
    // arguments their order would be unspecified. With spread 2, a = 0.25 and b = 0.75 the local
    // drift is (1, -1, 1).
    const float a = EngineRandom().Value();
    const float b = EngineRandom().Value();
    return t.rotation() * glm::vec3(spread * (1.0f - 2.0f * a), spread * (1.0f - 2.0f * b), 1.0f);
}

// Struck bodies are pushed along the path and a little up.
void Push(const RaycastHit& h, const glm::vec3& u, float impactForce) {
    // An impactForce of 100 gives 100 along the path plus 25 upward, applied at the struck point,
    // so an off-centre hit also turns the body.
    if (h.rigidbody)
        h.rigidbody->AddForceAtPosition(glm::vec3(0, 1, 0) * impactForce * 0.25f + u * impactForce, h.point);
}

void DamageStruck(const RaycastHit& h, float damage) {
    if (h.collider)
        SendDamage(*h.collider, MessageArg(damage));
}

// Extra values pass and are ignored; only too few are refused, before a caller reads past the end
// of the span.
bool EnoughValues(const Component& c, std::span<const float> info, size_t needed) {
    if (info.size() >= needed)
        return true;
    Log::Error(c.gameObject().Path() + ": " + c.Type().name + ".SetUp needs " + std::to_string(needed) +
               " values, got " + std::to_string(info.size()) + "; the shot stays where it is");
    return false;
}

// The default mask of -1 becomes 0xFFFFFFFF, every bit set.
uint32_t LayerMaskOf(int mask) {
    return static_cast<uint32_t>(mask);
}

} // namespace

// Tags must match exactly, case included: "wood" falls through to CONCRETE.
HitTypeBullet EntryHitType(std::string_view tag) {
    if (tag == "Player" || tag == "Enemy" || tag == "HitBox")
        return HitTypeBullet::BODY;
    if (tag == "Wood")
        return HitTypeBullet::WOOD;
    if (tag == "Metal")
        return HitTypeBullet::METAL;
    if (tag == "Glass")
        return HitTypeBullet::GLASS;
    if (tag == "SentryGun")
        return HitTypeBullet::SENTRYGUN;
    return HitTypeBullet::CONCRETE; // "Concrete", "Untagged" and any other
}

HitTypeBullet ExitHitType(std::string_view tag) {
    // A hit box is flesh going in but whatever lies behind it coming out; so is a sentry gun.
    if (tag == "HitBox" || tag == "SentryGun")
        return HitTypeBullet::CONCRETE;
    return EntryHitType(tag);
}

void PenetrationNew::Reflect(TypeBuilder<PenetrationNew>& t) {
    DZ_FIELDS(t, count);
}

// ---- BulletNew ----

void BulletNew::OnCreate() {
    if (rotate)
        rotate->SetActive(false);
}

void BulletNew::SetUp(std::span<const float> info) {
    if (!EnoughValues(*this, info, kSetUpValues))
        return;
    damage = info[0];
    impactForce = info[1];
    maxHits = info[2];
    bulletGravity = info[3];
    spread = info[4];
    speed = info[5];
    // Zero asks for a drop that grows with speed: 250 gives 10.
    if (info[3] == 0.0f)
        bulletGravity = speed / 25.0f;
    armed = true;
    // Drift and velocity are fixed from the rotation the bullet has now; turning it later does not
    // steer it.
    direction = SpreadDrift(transform(), spread);
    newPos = oldPos = transform().position();
    velocity = speed * transform().forward();
    // The limit for a bullet that strikes nothing; a hit can remove it sooner.
    world().Destroy(gameObject(), destroyBulletAfter);
    if (rotate)
        rotate->SetActive(true);
}

void BulletNew::OnUpdate() {
    // A bullet whose SetUp never came lives on where it is; its empty budget does not remove it.
    if (!armed)
        return;
    const float dt = Time::DeltaTime();
    newPos += (velocity + direction) * dt;
    const glm::vec3 d = newPos - oldPos;
    const float length = glm::length(d);
    glm::vec3 u(0.0f);
    // With no distance covered, as when the frame time is zero, there is no direction to divide
    // out and no ray to cast.
    if (length > 0.0f) {
        u = d / length;
        if (Physics::Raycast(oldPos, u, &hit, length, LayerMaskOf(layerMask))) {
            // The bullet is held at the struck point for this frame even if the collider was
            // already entered; the id test only keeps it from paying, marking and damaging again.
            newPos = hit.point;
            if (hit.collider && hit.collider->InstanceId() != id)
                EntryHit(hit, u);
        }
        if (penetrated) {
            RaycastHit back;
            // Cast from the new position back along the path, to meet the far face from outside. A
            // miss, or the collider last exited, leaves penetrated set, so the next frame looks
            // again.
            if (Physics::Raycast(newPos, -u, &back, length, LayerMaskOf(layerMask)) && back.collider &&
                back.collider->InstanceId() != id2)
                ExitHit(back);
        }
    }
    if ((maxHits <= 0.0f || hasHit) && !gameObject().IsDestroyPending())
        world().Destroy(gameObject());
    // Takes the position before this move, so from the second frame on a ray spans two steps: with
    // free positions 0, 1, 2, 3 the rays run 0 to 1, 0 to 2, 1 to 3. The overlap meets the same
    // collider twice, which is why id is kept.
    oldPos = transform().position();
    transform().SetPosition(newPos);
    // Gravity acts after the move, so the first step flies at the full starting velocity.
    velocity.y -= bulletGravity * dt;
    if (bulletRotation && rotate && length > 0.0f)
        rotate->transform.SetRotation(LookRotation(u));
}

void BulletNew::EntryHit(const RaycastHit& h, const glm::vec3& u) {
    GameObject& struck = h.collider->gameObject();
    Ref<PenetrationNew> cost = struck.GetComponent<PenetrationNew>();
    // A budget of 3 against a cost of 2 passes with 1 left; a second such collider then stops the
    // bullet, as 1 < 2. A budget equal to the cost also passes, but leaves 0, and OnUpdate removes
    // the bullet in the same frame after trying the exit ray.
    if (!cost || maxHits < static_cast<float>(cost->count)) {
        hasHit = true;
    } else {
        maxHits -= static_cast<float>(cost->count);
        penetrated = true;
    }
    hitType = EntryHitType(struck.tag);
    // Placed before the damage, while the struck object is still there to carry the mark.
    PlaceMark(h, BulletMarksNew::kEntry);
    DamageStruck(h, damage);
    if (!h.collider) // the damage may have removed what was struck at once
        return;
    id = h.collider->InstanceId();
    if (h.rigidbody) {
        Push(h, u, impactForce);
        hasHit = true; // a body takes the whole shot
    }
}

void BulletNew::ExitHit(const RaycastHit& h) {
    hitType = ExitHitType(h.collider->gameObject().tag);
    PlaceMark(h, BulletMarksNew::kExit);
    id2 = h.collider ? h.collider->InstanceId() : 0;
    // Ends the backward search until another entry sets it again.
    penetrated = false;
}

void BulletNew::PlaceMark(const RaycastHit& h, int typeOfProjectile) {
    if (!bulletMarksTemplate || !h.collider)
        return;
    GameObject& struck = h.collider->gameObject();
    // Lifted 0.01 off the surface, with the mark's y axis turned to the surface normal.
    GameObject* mark = world().Instantiate(bulletMarksTemplate.Get(), h.point + h.normal * 0.01f,
                                           FromToRotation({0, 1, 0}, h.normal));
    if (!mark)
        return;
    mark->SetParent(&struck, true);
    if (Ref<BulletMarksNew> marks = mark->GetComponent<BulletMarksNew>())
        marks->BulletHitObject(hitType, typeOfProjectile);
}

void BulletNew::Reflect(TypeBuilder<BulletNew>& t) {
    DZ_FIELDS(t, damage, maxHits, bulletGravity, impactForce, speed, destroyBulletAfter, velocity, newPos,
              oldPos, hasHit, direction, spread, hitType, bulletMarksTemplate, id, id2, rotate,
              bulletRotation, layerMask, penetrated, armed);
    t.ScratchRefs(&BulletNew::hit);
    t.Message(msg::SetUp, &BulletNew::SetUp);
}

// ---- BulletSimpleNew ----

void BulletSimpleNew::OnCreate() {
    if (tracer)
        tracer->SetActive(false);
}

// Every value is read before the wait: a span does not own its storage, which may be gone once the
// coroutine resumes.
Routine BulletSimpleNew::SetUp(std::span<const float> info) {
    if (!EnoughValues(*this, info, kSetUpValues))
        co_return;
    damage = info[0];
    impactForce = info[1];
    spread = info[2];
    speed = info[3];
    direction = SpreadDrift(transform(), spread);
    newPos = oldPos = transform().position();
    velocity = speed * transform().forward();
    world().Destroy(gameObject(), destroyBulletAfter);
    if (!tracer)
        co_return;
    // The tracer comes a moment after the muzzle, so it never starts inside the view model.
    co_await WaitSeconds{0.02};
    // Tested again, since the tracer may have been removed during the wait.
    if (tracer)
        tracer->SetActive(true);
}

void BulletSimpleNew::OnUpdate() {
    if (done)
        return;
    const float dt = Time::DeltaTime();
    newPos += (velocity + direction) * dt;
    const glm::vec3 d = newPos - oldPos;
    const float length = glm::length(d);
    glm::vec3 u(0.0f);
    if (length > 0.0f) {
        u = d / length;
        if (Physics::Raycast(oldPos, u, &hit, length, LayerMaskOf(layerMask))) {
            newPos = hit.point;
            SimpleHit(hit, u);
        }
    }
    oldPos = transform().position();
    transform().SetPosition(newPos);
    velocity.y -= bulletGravity * dt;
    if (tracer && length > 0.0f)
        tracer->transform.SetRotation(LookRotation(u));
}

void BulletSimpleNew::SimpleHit(const RaycastHit& h, const glm::vec3& u) {
    if (!h.collider)
        return;
    GameObject& struck = h.collider->gameObject();
    const std::string& tag = struck.tag;
    // A tag not listed here, such as "Player" or "SentryGun", shows no effect but still takes the
    // damage and push and ends the bullet.
    const Template* effect = nullptr;
    if (tag == "Untagged" || tag == "Concrete")
        effect = Concrete.Get();
    else if (tag == "Enemy")
        effect = Blood.Get();
    else if (tag == "Wood")
        effect = Wood.Get();
    else if (tag == "Metal")
        effect = Metal.Get();
    else if (tag == "Glass")
        effect = Glass.Get();
    if (effect)
        world().Instantiate(effect, h.point, FromToRotation({0, 1, 0}, h.normal), &struck);
    DamageStruck(h, damage);
    Push(h, u, impactForce);
    done = true; // one hit ends it: no second hit in the frames before it goes
    world().Destroy(gameObject());
}

void BulletSimpleNew::Reflect(TypeBuilder<BulletSimpleNew>& t) {
    DZ_FIELDS(t, damage, impactForce, speed, velocity, newPos, oldPos, direction, spread, bulletGravity,
              destroyBulletAfter, tracer, layerMask, Concrete, Wood, Metal, Blood, Glass);
    t.ScratchRefs(&BulletSimpleNew::hit);
    t.Message(msg::SetUp, &BulletSimpleNew::SetUp);
}

// ---- Bullet ----

void Bullet::OnStart() {
    world().Destroy(gameObject(), 0.05);
}

// Repeats the names and numbers of the enum in the header; the two must be changed together.
DZ_REGISTER_ENUM(HitTypeBullet, {"BODY", 0}, {"CONCRETE", 1}, {"WOOD", 2}, {"METAL", 3}, {"GLASS", 4},
                 {"SENTRYGUN", 5})
DZ_REGISTER_COMPONENT(PenetrationNew)
DZ_REGISTER_COMPONENT(BulletNew)
DZ_REGISTER_COMPONENT(BulletSimpleNew)
DZ_REGISTER_COMPONENT(Bullet)

} // namespace dz
