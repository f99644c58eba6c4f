/*
 * Keeps one gun made from the `guns` list under `holder` and exchanges it for the next at the
 * press of a button. Equip does the whole exchange: it destroys the old gun, instantiates the
 * template, copies the rack's references into the new weapon and calls SelectWeapon last, because
 * that call already uses them. OnUpdate rewrites the ammunition text when the gun's counts differ
 * from those last shown.
 */
#include "game/weapons/GunRack.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UIText.h"
#include "game/player/PlayerController.h"
#include "game/weapons/DynamicCrosshairNew.h"
#include "game/weapons/ScriptWeapon.h"
#include "game/weapons/WeaponsPlayer.h"

#include <string>

namespace dz {

namespace {
const InputId kNextWeapon("Select Next Weapon");
} // namespace

void GunRack::OnStart() {
    Equip(gun);
}

void GunRack::OnUpdate() {
    if (Input::GetButtonDown(kNextWeapon) && !guns.empty())
        Equip(gun + 1);
    if (ammoText && current &&
        (current->bulletsLeft != shownRounds || current->numberOfClips != shownReserve)) {
        shownRounds = current->bulletsLeft;
        shownReserve = current->numberOfClips;
        ammoText->text = current->gameObject().name + "   " + std::to_string(shownRounds) + " / " +
                         std::to_string(shownReserve);
    }
}

void GunRack::Equip(int index) {
    if (guns.empty() || !holder)
        return;
    const int n = static_cast<int>(guns.size());
    // Wraps both ways: with three guns, 3 gives 0 and -1 gives 2, because % keeps the sign and the
    // added n lifts it. The index is stored before the template is checked, so the next press
    // steps past an empty slot.
    gun = ((index % n) + n) % n;
    if (current)
        world().Destroy(current->gameObject());
    // Cleared ahead of the early returns below, so a failed exchange leaves no gun in hand instead
    // of the destroyed one.
    current = nullptr;
    const Template* tpl = guns[static_cast<size_t>(gun)].Get();
    if (!tpl) {
        Log::Error(gameObject().Path() + ": GunRack.guns[" + std::to_string(gun) + "] is empty");
        return;
    }
    GameObject* made =
        world().Instantiate(tpl, holder->transform.position(), holder->transform.rotation(), holder.Get());
    if (!made)
        return;
    Ref<ScriptWeapon> weapon = made->GetComponent<ScriptWeapon>();
    if (!weapon) {
        Log::Error(gameObject().Path() + ": GunRack.guns[" + std::to_string(gun) + "] has no ScriptWeapon");
        world().Destroy(*made);
        return;
    }
    made->transform.SetLocalPositionAndRotation(weapon->hipPosition, glm::quat(1, 0, 0, 0));
    weapon->mainCamera = mainCamera;
    weapon->weaponCamera = weaponCamera;
    weapon->kickGO = kickGO;
    weapon->playerController = playerController;
    weapon->crosshair = crosshair;
    weapon->pw = pw;
    current = weapon;
    // Makes OnUpdate write the text again, so the new gun's name appears even when its counts
    // equal the old gun's.
    shownRounds = shownReserve = -1;
    weapon->SelectWeapon();
}

void GunRack::Reflect(TypeBuilder<GunRack>& t) {
    DZ_FIELDS(t, guns, gun, holder, mainCamera, weaponCamera, kickGO, playerController, crosshair, pw,
              ammoText);
    t.InternalRef(&GunRack::current);
}

DZ_REGISTER_COMPONENT(GunRack)

} // namespace dz
