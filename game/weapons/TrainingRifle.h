#pragma once
// A training rifle for the player until the real guns arrive: while "Fire1" is held it fires a
// ray from the main camera every `fireInterval` seconds, hurts what it strikes the way every
// weapon does (ApplyDamage upward from the struck collider) and reports each shot to the soldier
// agents as a noise at the player.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace dz {

class TrainingRifle : public Component {
public:
    float damage = 34.0f;       // per hit; a head hit on a soldier counts four times
    float fireInterval = 0.13f; // s between shots
    float range = 250.0f;       // m
    float loudness = 1.0f;      // heard this many hearing radii away
    AssetRef<AudioClipAsset> shotSound;
    int shotsFired = 0;
    int hits = 0;

    static void Reflect(TypeBuilder<TrainingRifle>& t);
    void OnUpdate() override;
    // One shot now, from the main camera along its view.
    void Fire();

private:
    double nextShot = 0;
};

} // namespace dz
