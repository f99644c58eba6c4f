#include "game/player/DamagePlayer.h"

#include "engine/physics/Collider.h"
#include "game/player/HealthControllerPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace dz {

void DamagePlayer::Reflect(TypeBuilder<DamagePlayer>&) {}
DZ_REGISTER_COMPONENT(DamagePlayer)

int DamagePlayer::KillDamage(const HealthControllerPlayer& health) {
    // 10000 outlasts any armour the skills can buy; a player whose armour and hit points add up
    // to more (set by hand or the console) gets a hit that covers both, so the zone always kills.
    const double needed =
        static_cast<double>(health.protectFromDamage) + std::ceil(static_cast<double>(health.hitPoints));
    if (!(needed > kKillDamage))
        return kKillDamage;
    return static_cast<int>(std::min<double>(needed, INT_MAX));
}

void DamagePlayer::OnTriggerEnter(Collider& other) {
    GameObject& object = other.gameObject();
    if (!object.CompareTag("Player"))
        return;
    if (Ref<HealthControllerPlayer> health = object.GetComponent<HealthControllerPlayer>())
        health->ApplyDamage(KillDamage(*health));
}

} // namespace dz
