#pragma once
// The range's gun rack: until the inventory carries the player's guns, it puts one of a list of
// gun templates into the player's hands (picked by `gun`), wires it to the player's cameras,
// movement, crosshair and HUD copies, and draws it; "Select Next Weapon" puts it away and draws
// the next one, so every gun can be tried on the range.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <vector>

namespace dz {

class DynamicCrosshairNew;
class UIText;
class PlayerController;
class ScriptWeapon;
class WeaponsPlayer;

class GunRack : public Component {
public:
    std::vector<AssetRef<Template>> guns;
    int gun = 0;                // index into guns of the gun in hand
    Ref<GameObject> holder;     // where the view model goes (the player's weapon holder)
    Ref<GameObject> mainCamera; // the player's cameras and kick point, handed to each gun
    Ref<GameObject> weaponCamera;
    Ref<GameObject> kickGO;
    Ref<PlayerController> playerController;
    Ref<DynamicCrosshairNew> crosshair;
    Ref<WeaponsPlayer> pw;
    Ref<UIText> ammoText; // shows the gun in hand and its rounds (until the HUD writes them)

    void OnStart() override;
    void OnUpdate() override;
    // Draws guns[index] (wrapped into range), putting the one in hand away.
    void Equip(int index);
    ScriptWeapon* Current() const { return current.Get(); }

    static void Reflect(TypeBuilder<GunRack>& t);

private:
    Ref<ScriptWeapon> current;
    int shownRounds = -1, shownReserve = -1; // what ammoText says now
};

} // namespace dz
