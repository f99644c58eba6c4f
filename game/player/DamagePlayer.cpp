#include "game/player/DamagePlayer.h"

#include "engine/physics/Collider.h"
#include "game/player/HealthControllerPlayer.h"

namespace dz {

void DamagePlayer::Reflect(TypeBuilder<DamagePlayer>&) {}
DZ_REGISTER_COMPONENT(DamagePlayer)

void DamagePlayer::OnTriggerEnter(Collider& other) {
    GameObject& object = other.gameObject();
    if (!object.CompareTag("Player"))
        return;
    if (Ref<HealthControllerPlayer> health = object.GetComponent<HealthControllerPlayer>())
        health->ApplyDamage(kKillDamage);
}

} // namespace dz
