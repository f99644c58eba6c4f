#include "game/enemies/EnemyDamageNew.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Messages.h"
#include "game/enemies/ManagerScore.h"
#include "game/enemies/RagdollBudget.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <vector>

namespace dz {

namespace {
// Colliders on objects of this name stay solid while the zombie lives.
constexpr std::string_view kAlwaysSolid = "HumanRagdoll";
constexpr double kEffectToRemoval = 0.05; // s between the destroy effect and the removal
// How fast a rigid corpse starts to topple, rad/s: enough to go over its feet at once, as a
// figure whose knees gave way would.
constexpr float kToppleRate = 1.5f;
// Slower than this (units/s, along the ground) a corpse falls backwards, as if struck from ahead.
constexpr float kFallAlongMotion = 0.5f;

// The body's colliders, without the character mover: it is the walking capsule, not a bone.
bool IsBodyCollider(Collider& c) {
    return dynamic_cast<CharacterMover*>(&c) == nullptr && c.gameObject().name != kAlwaysSolid;
}

void BodyColliders(GameObject& root, std::vector<Collider*>& out) {
    root.GetComponentsInChildren<Collider>(out, true);
    std::erase_if(out, [](Collider* c) { return !IsBodyCollider(*c); });
}
} // namespace

void EnemyDamageNew::Reflect(TypeBuilder<EnemyDamageNew>& t) {
    DZ_FIELDS(t, hitPoints, pointsToAdd, headShotPoints, headDamageMultiplier, scoreManager, headshot,
              dieSound, breathSound, destryAfter, destroyEffect, ragdollCenter, previous, vel, hitPain);
    t.Message(msg::ApplyDamage, &EnemyDamageNew::ApplyDamage);
    t.Operation("KillZombie", &EnemyDamageNew::KillZombie);
    t.Operation("DestroyRagdoll", &EnemyDamageNew::DestroyRagdoll);
}
DZ_REGISTER_COMPONENT(EnemyDamageNew)

void EnemyDamageHeadNew::Reflect(TypeBuilder<EnemyDamageHeadNew>& t) {
    DZ_FIELDS(t, enemyDamage);
    t.Message(msg::ApplyDamage, &EnemyDamageHeadNew::ApplyDamage);
}
DZ_REGISTER_COMPONENT(EnemyDamageHeadNew)

void EnemyDamageNew::OnCreate() {
    scoreManager = ManagerScore::FindByTag(world());
    // Measured from where it stands, so a zombie killed in its first frame does not fly off at
    // its distance from the origin per frame.
    previous = transform().position();
    std::vector<Rigidbody*> bodies;
    gameObject().GetComponentsInChildren<Rigidbody>(bodies, true);
    // The bones overlap at every joint: as one group they never meet each other, alive or dead.
    const uint64_t figure = PackHandle(gameObject().GetHandle());
    for (Rigidbody* b : bodies) {
        b->SetCollisionGroup(figure);
        b->SetKinematic(true);
        b->SetUseGravity(false);
    }
    // Nor does its walking capsule, which stands inside them.
    if (Ref<CharacterMover> mover = GetComponent<CharacterMover>())
        mover->SetCollisionGroup(figure);
    std::vector<Collider*> colliders;
    BodyColliders(gameObject(), colliders);
    for (Collider* c : colliders)
        c->SetTrigger(true);
}

void EnemyDamageNew::OnUpdate() {
    const float dt = Time::DeltaTime();
    if (hitPoints <= 0.0f || dt <= 0.0f) // no time passed: keep the last velocity
        return;
    const glm::vec3 position = transform().position();
    vel = (position - previous) / dt;
    previous = position;
}

void EnemyDamageNew::ApplyDamage(float damage) {
    if (hitPoints <= 0.0f)
        return; // the head's mark stays as it is
    if (TakeHit(hitPoints, headshot ? static_cast<float>(headDamageMultiplier) * damage : damage,
                scoreManager.Get()))
        KillZombie();
    headshot = false;
}

void EnemyDamageNew::OnMoverHit(const MoverHit& hit) {
    if (!hit.rigidbody)
        return;
    ApplyDamage(hitPoints + 1.0f); // a certain kill
    if (Ref<AudioSource> source = GetComponent<AudioSource>()) {
        source->clip = hitPain;
        source->Play();
    }
}

void EnemyDamageNew::KillZombie() {
    GameObject& self = gameObject();
    // The path-finding package's follower plans and walks; a dead zombie does neither.
    std::vector<PathFollower*> followers;
    self.GetComponents<PathFollower>(followers);
    for (PathFollower* f : followers)
        world().Destroy(*f);
    if (Ref<CharacterMover> mover = GetComponent<CharacterMover>())
        mover->SetEnabled(false);
    if (Ref<Animation> animation = GetComponent<Animation>())
        animation->SetEnabled(false);
    // One walk over the figure for all three passes: in a crowd dying at once the walks and their
    // casts were a good part of each death.
    std::vector<Component*> components;
    self.GetComponentsInChildren<Component>(components, true);
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    for (Component* c : components) {
        if (auto* collider = dynamic_cast<Collider*>(c)) {
            if (IsBodyCollider(*collider))
                colliders.push_back(collider);
        } else if (auto* body = dynamic_cast<Rigidbody*>(c)) {
            bodies.push_back(body);
        }
    }
    if (RagdollBudget::TakeJointed(*this)) {
        for (Collider* c : colliders)
            c->SetTrigger(false);
        for (Rigidbody* b : bodies) {
            b->SetKinematic(false);
            b->SetUseGravity(true);
            b->SetVelocity(vel);
        }
    } else {
        BecomeRigidCorpse(colliders, bodies);
    }
    // Behaviours are the components that run every frame (this one, the AI, the path follower);
    // the bodies, colliders, renderers and sounds of the ragdoll stay on.
    for (Component* c : components)
        if (c->Type().hooks != 0)
            c->SetEnabled(false);
    if (Ref<AudioSource> source = GetComponent<AudioSource>())
        source->loop = false;
    StartRoutine(DestroyRagdoll()); // runs on although this component is now off
}

// Past the ragdoll budget: the figure stays as it stands (bones kinematic, their triggers still
// taking hits) and rides on one body at its root, a box around its pieces. The bones are one
// group with that body, so its box never meets their triggers.
void EnemyDamageNew::BecomeRigidCorpse(const std::vector<Collider*>& colliders,
                                       const std::vector<Rigidbody*>& bodies) {
    GameObject& self = gameObject();
    const Transform& root = transform();
    // The pieces' bounds in the root's frame (turned and scaled with it).
    const glm::quat toLocal = glm::inverse(root.rotation());
    const glm::vec3 scale = root.lossyScale();
    const glm::vec3 origin = root.position();
    glm::vec3 lo(0.0f), hi(0.0f);
    bool any = false;
    for (Collider* c : colliders) {
        const Aabb box = c->bounds();
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 world(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                  corner & 4 ? box.max.z : box.min.z);
            glm::vec3 local = toLocal * (world - origin);
            for (int axis = 0; axis < 3; ++axis)
                local[axis] = scale[axis] != 0.0f ? local[axis] / scale[axis] : 0.0f;
            lo = any ? glm::min(lo, local) : local;
            hi = any ? glm::max(hi, local) : local;
            any = true;
        }
    }
    if (!any)
        return; // nothing to fall with: it stays as it stood
    float mass = 0.0f;
    uint64_t figure = 0;
    for (Rigidbody* b : bodies) {
        mass += b->mass;
        figure = b->collisionGroup();
    }
    const Rigidbody* bone = bodies.empty() ? nullptr : bodies.front();
    auto* body = self.AddComponent<Rigidbody>([&](Rigidbody& b) {
        b.SetCollisionGroup(figure);
        b.mass = mass > 0.0f ? mass : 1.0f;
        if (bone) {
            b.drag = bone->drag;
            b.angularDrag = bone->angularDrag;
        }
    });
    if (!body)
        return;
    self.AddComponent<BoxCollider>([&](BoxCollider& box) {
        box.center = (lo + hi) * 0.5f;
        box.size = glm::max(hi - lo, glm::vec3(0.02f));
    });
    body->SetVelocity(vel);
    // Falls the way it went, or backwards when it stood.
    glm::vec3 along(vel.x, 0.0f, vel.z);
    if (glm::length(along) < kFallAlongMotion) {
        along = -root.forward();
        along.y = 0.0f;
    }
    if (glm::length(along) > 1e-4f)
        body->SetAngularVelocity(glm::normalize(glm::cross(glm::vec3(0, 1, 0), along)) * kToppleRate);
}

Routine EnemyDamageNew::DestroyRagdoll() {
    co_await WaitSeconds{destryAfter};
    if (const Template* effect = destroyEffect.Get(); effect && effect->IsValid()) {
        const Transform& at = ragdollCenter ? ragdollCenter->transform : transform();
        world().Instantiate(effect, at.position(), at.rotation());
    }
    co_await WaitSeconds{kEffectToRemoval};
    world().Destroy(gameObject());
}

void EnemyDamageHeadNew::ApplyDamage(float) {
    if (enemyDamage)
        enemyDamage->headshot = true;
}

} // namespace dz
