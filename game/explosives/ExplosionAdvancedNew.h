#pragma once
// The blast: on its first frame it shakes and hurts the player within reach, sends damage with a
// fall-off to the bodies that a ray from its centre reaches, pushes them away, gives every
// "DamageReceiver" nearby 10000, and removes itself after explosionTimeout seconds.

#include "engine/core/Component.h"

namespace dz {

class ExplosionAdvancedNew : public Component {
public:
    float explosionRadius = 5.0f;
    float explosionPower = 10.0f;
    float explosionDamage = 100.0f;
    float explosionTimeout = 2.0f;

    void OnStart() override;
    static void Reflect(TypeBuilder<ExplosionAdvancedNew>& t);
};

} // namespace dz
