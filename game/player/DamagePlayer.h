#pragma once
// A kill zone: a trigger volume that kills the player on contact, whatever his armour (the hit
// is far above any armour the skills can buy).

#include "engine/core/Component.h"

namespace dz {

class DamagePlayer : public Component {
public:
    static constexpr int kKillDamage = 10000;

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<DamagePlayer>& t);
};

} // namespace dz
