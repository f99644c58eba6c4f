/*
 * Reads the stored menu choice once at start, turns it into a weapon index and has WeaponsPlayer
 * drop, fill and draw in that order. It does nothing without a WeaponsPlayer or guns.
 */
#include "game/weapons/WeaponControllerScript.h"

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StoreSystem.h"
#include "game/weapons/WeaponsPlayer.h"

#include <string>

namespace dz {

void WeaponControllerScript::OnStart() {
    WeaponsPlayer* pw = PlayerWeapon.Get();
    if (!pw || GunsIndexs.empty())
        return;
    const int v = EngineStore().GetInt("SelectedWeapon");
    int n = GunsIndexs.front();
    // With three guns 0 to 2 are valid; 3 or -1 logs an error and falls back to the first.
    if (v >= 0 && v < static_cast<int>(GunsIndexs.size()))
        n = GunsIndexs[static_cast<size_t>(v)];
    else
        Log::Error(gameObject().Path() + ": WeaponControllerScript: the stored SelectedWeapon " +
                   std::to_string(v) + " is beyond GunsIndexs (" + std::to_string(GunsIndexs.size()) +
                   " guns); the first is drawn");
    pw->selectWepSlot1 = n;
    // The drop comes before PutInCurrentSlot, which gives the slot its new gun.
    pw->DropWeapon(pw->currentWeapon, 2);
    if (!pw->PutInCurrentSlot(n))
        Log::Error(gameObject().Path() + ": WeaponControllerScript.GunsIndexs gives " + std::to_string(n) +
                   ", no weaponList entry; slot 0 keeps its gun");
    // Drawn even when the slot wasn't filled.
    pw->SelectWeapon(pw->weaponToSelect, WeaponsPlayer::kGun);
}

void WeaponControllerScript::Reflect(TypeBuilder<WeaponControllerScript>& t) {
    DZ_FIELDS(t, GunsIndexs, PlayerWeapon);
}

DZ_REGISTER_COMPONENT(WeaponControllerScript)

} // namespace dz
