#pragma once
// The player's weapon inventory, in the part the drawn weapon talks to: whether a switch is
// allowed or under way, and the copies of the drawn weapon's rounds that the HUD shows. The slots,
// switching, pickups and purchases come with the inventory itself.

#include "engine/core/Component.h"

#include <string>

namespace dz {

class WeaponsPlayer : public Component {
public:
    bool canSwitch = true; // written every frame by the drawn weapon
    int currentWeapon = 0;
    bool switching = false; // cleared when the next weapon's draw starts
    int bullets = 0;        // the drawn weapon's bulletsLeft
    int mags = 0;           // and its numberOfClips
    bool showAmmo = true;   // the drawn weapon shows its rounds (off: the HUD shows "__  / __")
    // A weapon pickup or buy point in reach, for the HUD's information text.
    bool showInfo = false;
    bool pickupGUI = false;   // a pickup (else a weapon for sale)
    bool wepInUseGUI = false; // the pickup is already carried
    std::string textWepName;
    int wepPrice = 0;

    static void Reflect(TypeBuilder<WeaponsPlayer>& t);
};

} // namespace dz
