/*
 * Breaks two kinds of pane. In GlassScriptNew, damage that uses up the hit points starts the
 * ShatterGlass routine, which swaps the intact pane for the shattered one, may throw the shards
 * and later destroys them; ShatterGlassHit makes the swap at once. Both set the shatter flag,
 * which keeps the routine from swapping again. In glassBreaker, messages and collisions meet in
 * Hit, and BreakerGlass hides the pane, puts a clone in its place and schedules the removal of the
 * whole object.
 */
#include "game/enemies/Glass.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"

namespace dz {

namespace {
constexpr double kBreakDelay = 0.1;         // s from the killing hit to the shatter
constexpr float kThrowFactor = 0.5f;        // shard speed per unit of distance from the blast
constexpr int kFullHealth = 50;             // of a glassBreaker pane
constexpr int kHitCost = 10;                // per hit: 50, 40, 30, 20, 10, 0, -10 breaks on the sixth
constexpr float kBreakSpatialBlend = 0.9f;  // the break sound is mostly placed
constexpr double kBrokenPaneLifetime = 5.0; // s
} // namespace

void GlassScriptNew::Reflect(TypeBuilder<GlassScriptNew>& t) {
    DZ_FIELDS(t, normalGlass, statteredGlass, shatter, removeGlassAfter, hitPoints, destructionSound, vel,
              previous, explPos);
    t.Message(msg::ApplyDamage, &GlassScriptNew::ApplyDamage);
    t.Operation("ShatterGlass", &GlassScriptNew::ShatterGlass);
    t.Operation("ShatterGlassHit", &GlassScriptNew::ShatterGlassHit);
}
DZ_REGISTER_COMPONENT(GlassScriptNew)

void glassBreaker::Reflect(TypeBuilder<glassBreaker>& t) {
    DZ_FIELDS(t, brokenGlass, breakSounds, Breakit, health);
    t.Message(msg::ApplyDamage, &glassBreaker::ApplyDamage);
    t.Operation("BreakerGlass", &glassBreaker::BreakerGlass);
}
DZ_REGISTER_COMPONENT(glassBreaker)

void GlassScriptNew::PlayDestructionSound() {
    if (Ref<AudioSource> source = GetComponent<AudioSource>(); source && destructionSound) {
        source->clip = destructionSound;
        source->Play();
    }
}

void GlassScriptNew::ApplyDamage(int damage) {
    // Damage to a pane already at or below zero is dropped, so one hit alone starts the routine:
    // from 20, hits of 15 and 10 leave 5 and then -5, and a third changes nothing.
    if (hitPoints <= 0.0f)
        return;
    hitPoints -= static_cast<float>(damage);
    if (hitPoints <= 0.0f)
        StartRoutine(ShatterGlass());
}

Routine GlassScriptNew::ShatterGlass() {
    // The flag is set before the wait, so a second start within the 0.1 s cannot repeat the swap.
    // A pane whose break has already begun goes straight on to the removal wait.
    if (!shatter) {
        shatter = true;
        co_await WaitSeconds{kBreakDelay};
        if (statteredGlass)
            statteredGlass->SetActive(true);
        if (normalGlass)
            world().Destroy(*normalGlass);
        if (explPos != glm::vec3(0.0f)) {
            // One velocity serves all the shards. It points from the blast to this object, and at
            // 6 units' distance it is 3 units/s.
            const glm::vec3 throwVelocity = (transform().position() - explPos) * kThrowFactor;
            std::vector<Rigidbody*> shards;
            gameObject().GetComponentsInChildren<Rigidbody>(shards, true);
            for (Rigidbody* b : shards) {
                // The shard is released from kinematic control before it gets the velocity that is
                // to carry it.
                b->SetKinematic(false);
                b->SetUseGravity(true);
                b->SetVelocity(throwVelocity);
            }
        }
        PlayDestructionSound();
        explPos = glm::vec3(0.0f);
    }
    co_await WaitSeconds{removeGlassAfter};
    if (statteredGlass)
        world().Destroy(*statteredGlass);
    SetEnabled(false);
}

void GlassScriptNew::ShatterGlassHit() {
    if (normalGlass)
        world().Destroy(*normalGlass);
    shatter = true;
    if (statteredGlass)
        statteredGlass->SetActive(true);
    PlayDestructionSound();
}

void glassBreaker::OnCreate() {
    health = kFullHealth;
}

// Set again here, so a health value changed between creation and start does not last.
void glassBreaker::OnStart() {
    health = kFullHealth;
}

void glassBreaker::Hit() {
    // The test is below 0, not at 0: a pane at 0 still takes the hit that breaks it, and at -10
    // further hits return here instead of breaking it again.
    if (health < 0)
        return;
    health -= kHitCost;
    if (health < 0)
        BreakerGlass();
}

void glassBreaker::ApplyDamage() {
    Hit();
}

void glassBreaker::OnCollisionEnter(const Collision&) {
    Hit();
}

void glassBreaker::OnUpdate() {
    if (Breakit) {
        BreakerGlass();
        // Cleared so that the next frame does not break the pane a second time.
        Breakit = false;
    }
}

void glassBreaker::BreakerGlass() {
    GameObject& pane = gameObject();
    // Only the renderer and the collider go off. The object itself has to live on, as it carries
    // the sound, the removal timer and the clone.
    if (Ref<MeshRenderer> r = GetComponent<MeshRenderer>())
        r->SetEnabled(false);
    if (Ref<BoxCollider> c = GetComponent<BoxCollider>())
        c->SetEnabled(false);
    GameObject* clone = nullptr;
    if (const Template* broken = brokenGlass.Get(); broken && broken->IsValid()) {
        clone = world().Instantiate(broken, transform().position(), transform().rotation());
        if (clone)
            clone->transform.SetLocalScale(transform().localScale());
    }
    AudioSource* source = pane.AddComponent<AudioSource>();
    source->spatialBlend = kBreakSpatialBlend;
    // With no sounds listed the pick is skipped, since there would be nothing to index.
    if (!breakSounds.empty())
        source->clip =
            breakSounds[static_cast<size_t>(EngineRandom().Range(0, static_cast<int>(breakSounds.size())))];
    source->Play();
    Invoke([this] { world().Destroy(gameObject()); }, kBrokenPaneLifetime, 0, "Destroy");
    if (clone)
        clone->SetParent(&pane);
}

} // namespace dz
