#pragma once
// Puts the gun chosen in the main menu into the first slot when a level starts: the stored
// "SelectedWeapon" (0 when absent) picks an entry of GunsIndexs, the weaponList index of that gun.
// The level's own first gun is thrown out as a pickup.

#include "engine/core/Component.h"

#include <vector>

namespace dz {

class WeaponsPlayer;

class WeaponControllerScript : public Component {
public:
    std::vector<int> GunsIndexs; // menu gun number -> weaponList index
    Ref<WeaponsPlayer> PlayerWeapon;

    void OnStart() override;

    static void Reflect(TypeBuilder<WeaponControllerScript>& t);
};

} // namespace dz
