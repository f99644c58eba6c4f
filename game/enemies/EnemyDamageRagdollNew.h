#pragma once
// A ragdoll target for the range. EnemyDamageRagdollNew sits on the target's root (its torso
// collider); BodyPartsDamageNew on each part's collider (head, limbs) forwards its hits, scaled by
// the part's multiplier, as a head or body-part hit. A hit stops the target's animation. A plain
// body hit pays `pointsToAdd` half a second after it lands; a part hit pays `headShotPoints` at once
// and, until the target stands up again, makes it ignore plain hits, so one shot on a part counts
// once. When its hit points go below 0 the target stands up five seconds later with 10 hit points.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"

namespace dz {

class ManagerScore;

class EnemyDamageRagdollNew : public Component {
public:
    float hitPoints = 0.0f;            // health; 10 after standing up
    int pointsToAdd = 0;               // paid 0.5 s after each accepted plain hit
    int headShotPoints = 0;            // paid at once for each head or body-part hit
    Ref<ManagerScore> scoreManager;    // found on first activation (tag "ScoreManager")
    bool headshot = false;             // a part hit landed since the target last stood up
    AssetRef<AudioClipAsset> dieSound; // optional: played at the target on each accepted plain hit

    // A plain body hit.
    Routine ApplyDamage(float damage);
    // A head or body-part hit, from BodyPartsDamageNew.
    void Headshot(float headDamage);
    // Stands the target up again 5 s after its hit points went below 0 (exactly 0 stays down).
    Routine GetUP();

    void OnStart() override;
    static void Reflect(TypeBuilder<EnemyDamageRagdollNew>& t);

private:
    void StopAnimation();
};

class BodyPartsDamageNew : public Component {
public:
    Ref<EnemyDamageRagdollNew> healthScript; // the target this part belongs to
    float multiplier = 2.0f;                 // damage factor of this part

    void ApplyDamage(float damage);
    static void Reflect(TypeBuilder<BodyPartsDamageNew>& t);
};

} // namespace dz
