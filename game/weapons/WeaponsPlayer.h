#pragma once
// The player's weapon inventory. Every weapon of the rig exists from the start as an entry of
// `weaponList` (entry 0 = empty hands, a weapon that fires nothing); the slots of `weaponsInUse`
// hold the carried ones (two gun slots, and on levels that have it a third for the C4 gadget).
// The inventory switches slots with a put-away delay, drops the drawn gun, picks guns up from the
// ground and buys guns, ammunition and sentry-gun units at buy points the player looks at, paying
// with the score.
//
// Its markers: `InfoWeapon` on a pickup, `InfoBuyWeapon` on a buy point (tagged "BuyWeapons"),
// both on the layers of `layerMaskWeapon`.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsHits.h"

#include <string>
#include <vector>

namespace dz {

class ControllerWeapon;
class HUDManager;
class ManagerScore;
class PlayerController;
class ScriptWeapon;

// One weapon of the inventory.
class WeaponListNew : public Component {
public:
    std::string weaponName; // shown by the HUD, compared at buy points; the gadget's is "C4"
    Ref<GameObject> weaponGO;
    Ref<ControllerWeapon> wepController; // on only while this entry is drawn
    Ref<ScriptWeapon> weapon;
    AssetRef<Template> weaponToDrop; // the pickup thrown out; none: the weapon cannot be dropped
    float wepSwitchTime = 0.5f;      // s of the put-away when switching away from this entry
    bool showAmmo = false;           // the HUD shows this weapon's rounds
    bool selected = false;           // drawn
    bool inUse = false;              // in a slot

    static void Reflect(TypeBuilder<WeaponListNew>& t);
};

// On a pickup lying in the world.
class InfoWeapon : public Component {
public:
    int weaponIndex = 0; // into weaponList
    std::string weaponName;

    static void Reflect(TypeBuilder<InfoWeapon>& t);
};

// On a buy point: sells the weapon at weaponIndex and its ammunition, or (special) sentry-gun units.
class InfoBuyWeapon : public Component {
public:
    std::string weaponName;
    int weaponIndex = 0;
    int weaponPrice = 0;
    int ammoPrice = 25;
    int ammoAmount = 30; // added to the reserve (magazines or rounds, as the weapon counts it)
    bool special = false;

    static void Reflect(TypeBuilder<InfoBuyWeapon>& t);
};

class WeaponsPlayer : public Component {
public:
    // Switch modes of DeselectWeapon / SelectWeapon.
    static constexpr int kGun = 1;
    static constexpr int kGadget = 2;
    static constexpr int kSpecial = 3;
    static constexpr int kGadgetSlot = 2;
    // A purchase of ammunition is refused from this reserve on.
    static constexpr int kReserveLimit = 300;
    // Dropping is refused from this speed on, units per second.
    static constexpr float kDropSpeedLimit = 5.0f;
    static constexpr float kPickupReach = 2.0f; // units

    std::vector<Ref<WeaponListNew>> weaponsInUse; // the slots (2, or 3 with the gadget slot)
    std::vector<Ref<WeaponListNew>> weaponList;   // every weapon; 0 = empty hands
    std::vector<Ref<GameObject>> special;         // 0 = the sentry-gun placer
    int sentrygunUnits = 0;
    bool canSwitch = true; // written every frame by the drawn weapon
    int weaponToSelect = 0;
    int currentWeapon = 0;  // slot drawn now (2 = the gadget slot)
    bool switching = false; // cleared when the next weapon's draw starts
    int bullets = 0;        // the drawn weapon's bulletsLeft
    int mags = 0;           // and its numberOfClips
    Ref<GameObject> dropPosition;
    bool specialSelected = false; // the sentry-gun placer is out
    int layerMaskWeapon = 0;      // layers of pickups and buy points
    RaycastHit hit;
    Ref<ManagerScore> scoreManager;
    Ref<PlayerController> playerController;
    // A weapon pickup or buy point in reach, for the HUD's information text.
    bool showInfo = false;
    bool pickupGUI = false;   // a pickup (else a buy point)
    std::string textWepName;  // its name
    bool wepInUseGUI = false; // that weapon is already carried
    int wepPrice = 0;
    AssetRef<AudioClipAsset> errorSound; // a refused purchase
    Ref<GameObject> gadgetController;    // the object of the gadget controller
    int selectWepSlot1 = 0;              // weaponList indices of slots 0 and 1 at level start
    int selectWepSlot2 = 0;

    void OnStart() override;
    void OnUpdate() override;

    void SelectWeapon(int i, int abc);
    Routine DeselectWeapon(int abc);
    void QuickDeselectWeapon();
    void SelectSpecial(int i);
    void DropWeapon(int index, int useForce);

    // The entry in slot i, or null.
    WeaponListNew* Slot(int i) const;
    // Puts weaponList[index] into the current slot, marked in use (false: no such entry).
    bool PutInCurrentSlot(int index);

    static void Reflect(TypeBuilder<WeaponsPlayer>& t);

private:
    void PickupRay();
    void LookAtBuyPoint(const InfoBuyWeapon& buy);
    void LookAtPickup(GameObject& struck);
    void Refuse();
    // Every slot's gun but the gadget starts its put-away, its pose controller goes off.
    void PutGunsAway();
    void ClearInfo() { showInfo = pickupGUI = false; }
    int LastSlot() const { return static_cast<int>(weaponsInUse.size()) - 1; }
    WeaponListNew* Entry(int index) const;

    Ref<HUDManager> HUD_MGR;
};

} // namespace dz
