/*
 * Takes damage for a soldier and carries out its death. Hits arrive as messages at the root or at
 * a hit box, and both paths end in TakeDamage, which lowers the health and calls the kill handler
 * once none is left. SkipNext and FromMessage share a small per-frame counter that drops the
 * root's copy of a hit already taken by a hit box. The default death builds the ragdoll first,
 * then switches off the living parts, and disables the health component last.
 */
#include "engine/agents/SoldierHealth.h"

#include "engine/agents/SoldierAgent.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace dz {

namespace {
// Interned on first use and shared by root and hit boxes, so the ids compared in FromMessage
// match.
MessageId ApplyDamageId() {
    static const MessageId id = InternMessage("ApplyDamage");
    return id;
}
MessageId DamageId() {
    static const MessageId id = InternMessage("Damage");
    return id;
}
} // namespace

std::function<void(SoldierHealth&)>& SoldierHealth::KillHandler() {
    static std::function<void(SoldierHealth&)> handler;
    return handler;
}

void SoldierHealth::Reflect(TypeBuilder<SoldierHealth>& t) {
    DZ_FIELDS(t, health, ragdollBodies, collidersToEnable, switchOffOnDeath, figure, ragdoll, hitBoxes,
              hitBoxMultipliers, hitBoxBodies, lastDamage, hits, dead);
    t.Operation("TakeDamage", &SoldierHealth::TakeDamage);
    t.Message("ApplyDamage", &SoldierHealth::ApplyDamage);
    t.Message("Damage", &SoldierHealth::Damage);
}
DZ_REGISTER_COMPONENT(SoldierHealth)

void SoldierHealth::OnCreate() {
    for (size_t i = 0; i < hitBoxes.size(); ++i) {
        GameObject* part = gameObject().FindDescendant(hitBoxes[i]);
        if (!part) {
            Log::Error("agents: " + gameObject().Path() + ": SoldierHealth.hitBoxes[" + std::to_string(i) +
                       "]: no object '" + hitBoxes[i] + "' below the soldier");
            continue;
        }
        Ref<SoldierHitBox> box = part->GetComponent<SoldierHitBox>();
        // A hit box already on the part is kept, but its multiplier and health are overwritten.
        // Parts beyond the end of hitBoxMultipliers get 1.
        if (!box)
            box = part->AddComponent<SoldierHitBox>();
        box->multiplier = i < hitBoxMultipliers.size() ? hitBoxMultipliers[i] : 1.0f;
        box->health = this;
        if (hitBoxBodies && !part->GetComponent<Rigidbody>()) {
            Rigidbody* body = part->AddComponent<Rigidbody>();
            body->SetKinematic(true);
            body->useGravity = false;
            // Shot at, never bumped into: the soldier's capsule is what others walk against,
            // and fifteen boxes a soldier in every mover's and pair search cost more than the
            // rest of its body.
            body->detectCollisions = false;
        }
    }
}

namespace {
// Gives dst and its same-named descendants src's local poses.
void CopyPose(const Transform& src, Transform& dst) {
    // Children are matched by name one level at a time, so a child without a match keeps its pose,
    // and so does everything below it.
    dst.SetLocalPositionAndRotation(src.localPosition(), src.localRotation());
    for (GameObject* child : dst.gameObject().children())
        if (GameObject* match = src.gameObject().FindChild(child->name))
            CopyPose(match->transform, child->transform);
}
} // namespace

void SoldierHealth::ApplyDamage(float amount) {
    FromMessage(ApplyDamageId(), amount);
}
void SoldierHealth::Damage(float amount) {
    FromMessage(DamageId(), amount);
}

// Counts the root copies to ignore for one message in one frame. Two hit boxes passing on the same
// message in a frame make it 2, and a new frame or another message starts it again from zero.
void SoldierHealth::SkipNext(MessageId message) {
    const int64_t frame = Time::FrameCount();
    if (skipFrame != frame || skipMessage != message)
        skipCount = 0;
    skipMessage = message;
    skipFrame = frame;
    ++skipCount;
}

void SoldierHealth::FromMessage(MessageId message, float amount) {
    // Each ignored copy uses up one count. The frame test keeps a count left over from an earlier
    // frame from swallowing a real hit.
    if (skipCount > 0 && skipFrame == Time::FrameCount() && skipMessage == message) {
        --skipCount;
        return;
    }
    TakeDamage(amount);
}

void SoldierHealth::TakeDamage(float amount) {
    // NaN, infinity, zero and negative amounts are ignored, so this cannot be used to heal.
    if (!std::isfinite(amount) || amount <= 0)
        return;
    // A dead soldier's health, hit count and lastDamage stay frozen. The brain hears of the
    // killing hit too, before the handler runs.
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
    // Reached again by each later hit on a dead soldier, so a handler must tolerate repeated
    // calls.
    if (KillHandler())
        KillHandler()(*this);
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
    for (Ref<Collider>& c : collidersToEnable)
        if (c)
            c->SetEnabled(true);
    // The activeSelf test makes the swap happen once; a second call only sets the bodies moving
    // again.
    if (ragdoll && figure && !ragdoll->activeSelf()) {
        // Copied before the switch so that the ragdoll appears in the figure's last pose.
        CopyPose(figure->transform, ragdoll->transform);
        ragdoll->SetActive(true);
        figure->SetActive(false);
        std::vector<Rigidbody*> bodies;
        ragdoll->GetComponentsInChildren<Rigidbody>(bodies);
        // Bodies already listed in the data are not added twice.
        for (Rigidbody* b : bodies)
            if (std::find(ragdollBodies.begin(), ragdollBodies.end(), Ref<Rigidbody>(b)) ==
                ragdollBodies.end())
                ragdollBodies.push_back(b);
    }
    for (Ref<Rigidbody>& b : ragdollBodies)
        if (b) {
            // OnCreate turned this off on the hit box bodies it added.
            b->detectCollisions = true; // a falling part lands on the ground
            b->SetKinematic(false);
            b->SetVelocity(velocity);
        }
}

void SoldierHealth::SwitchOffLiving() {
    if (Ref<SoldierAgent> brain = GetComponent<SoldierAgent>())
        brain->SetEnabled(false);
    std::vector<Animation*> clips;
    gameObject().GetComponentsInChildren<Animation>(clips, true);
    for (Animation* a : clips)
        a->SetEnabled(false);
    std::vector<Animator*> animators;
    gameObject().GetComponentsInChildren<Animator>(animators, true);
    for (Animator* a : animators)
        a->SetEnabled(false);
    for (Ref<Component>& c : switchOffOnDeath)
        if (c)
            c->SetEnabled(false);
}

void SoldierHealth::DefaultKill(SoldierHealth& h) {
    // A disabled health marks a death already handled, so further hits do not restart the ragdoll.
    if (!h.enabled())
        return;
    // Velocity() is evaluated before MakeRagdoll disables the mover it reads from.
    h.MakeRagdoll(h.Velocity());
    h.SwitchOffLiving();
    h.SetEnabled(false);
}

void SoldierHitBox::Reflect(TypeBuilder<SoldierHitBox>& t) {
    DZ_FIELDS(t, multiplier, health);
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
    // Looked up once and then kept; a hit box with no health above it drops the hit.
    if (!health)
        health = GetComponentInParent<SoldierHealth>();
    if (!health)
        return;
    // The same delivery goes on upward to the root's health: let it pass there once.
    if (gameObject().IsDescendantOf(health->gameObject()))
        health->SkipNext(message);
    // Calls TakeDamage directly, because ApplyDamage would run into the skip just registered. A 10
    // point hit with multiplier 4 costs 40.
    health->TakeDamage(amount * multiplier);
}

} // namespace dz
