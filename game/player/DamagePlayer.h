#pragma once
// A kill zone: a trigger volume that kills the player on contact, whatever his armour.

#include "engine/core/Component.h"

namespace dz {

class HealthControllerPlayer;

class DamagePlayer : public Component {
public:
    static constexpr int kKillDamage = 10000;

    // The hit that kills this player through his armour: kKillDamage, or more if it would not.
    static int KillDamage(const HealthControllerPlayer& health);

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<DamagePlayer>& t);
};

} // namespace dz
