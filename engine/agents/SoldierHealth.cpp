#include "engine/agents/SoldierHealth.h"

#include "engine/agents/SoldierAgent.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <cmath>

namespace dz {

namespace {
MessageId ApplyDamageId() {
    static const MessageId id = InternMessage("ApplyDamage");
    return id;
}
MessageId DamageId() {
    static const MessageId id = InternMessage("Damage");
    return id;
}
} // namespace

std::function<void(SoldierHealth&)> SoldierHealth::killHandler;

void SoldierHealth::Reflect(TypeBuilder<SoldierHealth>& t) {
    t.Field("health", &SoldierHealth::health);
    t.Field("ragdollBodies", &SoldierHealth::ragdollBodies);
    t.Field("collidersToEnable", &SoldierHealth::collidersToEnable);
    t.Field("switchOffOnDeath", &SoldierHealth::switchOffOnDeath);
    t.Field("lastDamage", &SoldierHealth::lastDamage);
    t.Field("hits", &SoldierHealth::hits);
    t.Field("dead", &SoldierHealth::dead);
    t.Message("ApplyDamage", &SoldierHealth::ApplyDamage);
    t.Message("Damage", &SoldierHealth::Damage);
}
DZ_REGISTER_COMPONENT(SoldierHealth)

void SoldierHealth::ApplyDamage(float amount) {
    FromMessage(ApplyDamageId(), amount);
}
void SoldierHealth::Damage(float amount) {
    FromMessage(DamageId(), amount);
}

void SoldierHealth::SkipNext(MessageId message) {
    const int64_t frame = Time::FrameCount();
    if (skipFrame != frame || skipMessage != message)
        skipCount = 0;
    skipMessage = message;
    skipFrame = frame;
    ++skipCount;
}

void SoldierHealth::FromMessage(MessageId message, float amount) {
    if (skipCount > 0 && skipFrame == Time::FrameCount() && skipMessage == message) {
        --skipCount;
        return;
    }
    TakeDamage(amount);
}

void SoldierHealth::TakeDamage(float amount) {
    if (!std::isfinite(amount) || amount <= 0)
        return;
    if (!dead) {
        health -= amount;
        lastDamage = amount;
        ++hits;
        if (Ref<SoldierAgent> brain = GetComponent<SoldierAgent>())
            brain->OnHit(amount);
    }
    if (health > 0)
        return;
    dead = true;
    if (killHandler)
        killHandler(*this);
    else
        DefaultKill(*this);
}

glm::vec3 SoldierHealth::Velocity() const {
    if (Ref<CharacterMover> mover = GetComponent<CharacterMover>())
        return mover->velocity();
    return glm::vec3(0.0f);
}

void SoldierHealth::MakeRagdoll(const glm::vec3& velocity) {
    if (Ref<CharacterMover> mover = GetComponent<CharacterMover>())
        mover->SetEnabled(false);
    for (Ref<Component>& c : switchOffOnDeath)
        if (c)
            c->SetEnabled(false);
    for (Ref<Collider>& c : collidersToEnable)
        if (c)
            c->SetEnabled(true);
    for (Ref<Rigidbody>& b : ragdollBodies)
        if (b) {
            b->SetKinematic(false);
            b->SetVelocity(velocity);
        }
}

void SoldierHealth::DefaultKill(SoldierHealth& h) {
    if (!h.enabled())
        return;
    h.MakeRagdoll(h.Velocity());
    h.SetEnabled(false);
}

void SoldierHitBox::Reflect(TypeBuilder<SoldierHitBox>& t) {
    t.Field("multiplier", &SoldierHitBox::multiplier);
    t.Field("health", &SoldierHitBox::health);
    t.Message("ApplyDamage", &SoldierHitBox::ApplyDamage);
    t.Message("Damage", &SoldierHitBox::Damage);
}
DZ_REGISTER_COMPONENT(SoldierHitBox)

void SoldierHitBox::ApplyDamage(float amount) {
    PassOn(ApplyDamageId(), amount);
}
void SoldierHitBox::Damage(float amount) {
    PassOn(DamageId(), amount);
}

void SoldierHitBox::PassOn(MessageId message, float amount) {
    if (!health)
        health = GetComponentInParent<SoldierHealth>();
    if (!health)
        return;
    // The same delivery goes on upward to the root's health: let it pass there once.
    if (gameObject().IsDescendantOf(health->gameObject()))
        health->SkipNext(message);
    health->TakeDamage(amount * multiplier);
}

} // namespace dz
