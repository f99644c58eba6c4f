#pragma once
// A zombie's health. EnemyDamageNew sits on the zombie's root beside its character mover, clip
// animation and audio source; its bones carry kinematic rigid bodies and trigger colliders while it
// lives. A head collider carries EnemyDamageHeadNew, which marks the hit as a head hit during the
// same upward delivery, before the body's receiver applies the multiplier. At zero hit points the
// zombie becomes a ragdoll moving with the velocity it had, lies for `destryAfter` seconds, shows
// `destroyEffect` and is removed.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace dz {

class Collider;
class ManagerScore;
class Rigidbody;

class EnemyDamageNew : public Component {
public:
    float hitPoints = 0.0f;               // alive while above 0
    int pointsToAdd = 0;                  // carried with the scene data; the kill pays nothing here
    int headShotPoints = 0;               // carried
    int headDamageMultiplier = 0;         // damage factor of a hit the head collider marked
    Ref<ManagerScore> scoreManager;       // the score object's, found on creation (tag "ScoreManager")
    bool headshot = false;                // set by the head collider during the current delivery
    AssetRef<AudioClipAsset> dieSound;    // carried
    AssetRef<AudioClipAsset> breathSound; // carried
    float destryAfter = 0.0f;             // s the ragdoll lies before the destroy effect
    AssetRef<Template> destroyEffect;     // cloned when the body is removed; none = nothing shown
    Ref<GameObject> ragdollCenter;        // pose of the destroy effect (the zombie's own without it)
    glm::vec3 previous{0.0f};             // position at the previous frame
    glm::vec3 vel{0.0f};                  // velocity measured every frame while alive, units/s
    AssetRef<AudioClipAsset> hitPain;     // played when walking into a rigid body kills it

    void ApplyDamage(float damage);
    // The death: path following gone, mover, animation and every behaviour off, bones solid and
    // dynamic with the measured velocity, then the timed clean-up.
    void KillZombie();
    Routine DestroyRagdoll();
    // A death past the ragdoll budget (game/enemies/RagdollBudget.h): one rigid body for the figure.
    void BecomeRigidCorpse(const std::vector<Collider*>& colliders, const std::vector<Rigidbody*>& bodies);

    void OnCreate() override;
    void OnUpdate() override;
    void OnMoverHit(const MoverHit& hit) override;
    static void Reflect(TypeBuilder<EnemyDamageNew>& t);
};

class EnemyDamageHeadNew : public Component {
public:
    Ref<EnemyDamageNew> enemyDamage; // the body receiver to mark

    // The amount is ignored: the body receiver further up the delivery applies it.
    void ApplyDamage(float damage);
    static void Reflect(TypeBuilder<EnemyDamageHeadNew>& t);
};

} // namespace dz
