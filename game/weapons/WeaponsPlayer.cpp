#include "game/weapons/WeaponsPlayer.h"

namespace dz {

void WeaponsPlayer::Reflect(TypeBuilder<WeaponsPlayer>& t) {
    DZ_FIELDS(t, canSwitch, currentWeapon, switching, bullets, mags, showAmmo, showInfo, pickupGUI,
              wepInUseGUI, textWepName, wepPrice);
}

DZ_REGISTER_COMPONENT(WeaponsPlayer)

} // namespace dz
