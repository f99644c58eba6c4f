/*
 * Runs the player's weapon slots: input or a looked-at object picks a change, the old weapons are
 * put away, and SelectWeapon draws the new one. A slot switch goes through the DeselectWeapon
 * routine, which waits before drawing; a drop, pickup or purchase calls DropWeapon,
 * PutInCurrentSlot and SelectWeapon in that order within one frame. Both paths raise `switching`,
 * which stops the per-frame input until the draw clears it. `weaponToSelect` is the slot asked
 * for, while `currentWeapon` changes only once SelectWeapon has run.
 */
#include "game/weapons/WeaponsPlayer.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/ManagerScore.h"
#include "game/flow/HUDManager.h"
#include "game/player/PlayerController.h"
#include "game/weapons/ControllerWeapon.h"
#include "game/weapons/DynamicCrosshairNew.h"
#include "game/weapons/PendingTypes.h"
#include "game/weapons/ScriptWeapon.h"

#include <glm/geometric.hpp>

namespace dz {

namespace {

const InputId kKey1("1");
const InputId kKey2("2");
const InputId kKey3("3");
const InputId kKey4("4");
const InputId kKeyDrop("F");
const InputId kKeyUse("E");
const InputId kNextWeapon("Select Next Weapon");
const InputId kScroll("Mouse ScrollWheel");
// PutGunsAway compares this with an entry's `weaponName`; an entry with any other spelling would
// be put away as a gun.
const std::string kGadgetName = "C4";
const std::string kBuyTag = "BuyWeapons";

// Calls SetEnabled only on a real change, so repeated put-aways of an idle entry leave its
// controller alone. An entry without a controller is accepted.
void SetController(WeaponListNew& e, bool on) {
    if (ControllerWeapon* c = e.wepController.Get(); c && c->enabled() != on)
        c->SetEnabled(on);
}

} // namespace

// ---- level start ----

void WeaponsPlayer::OnStart() {
    HUD_MGR = world().FindComponent<HUDManager>();
    // The rig is one template for every level: the level's score object is found, not set.
    if (!scoreManager)
        scoreManager = world().FindComponent<ManagerScore>();
    // Every weapon starts put away and out of sight; only the slots' weapons are ever drawn. A
    // weapon that came without the player's crosshair or inventory gets them here.
    Ref<DynamicCrosshairNew> crosshair = world().FindComponent<DynamicCrosshairNew>();
    for (const Ref<WeaponListNew>& ref : weaponList) {
        WeaponListNew* e = ref.Get();
        if (!e)
            continue;
        // The flags are cleared for the whole list before the slots are filled below; in the other
        // order this would wipe the `inUse` marks of the starting weapons.
        e->selected = e->inUse = false;
        SetController(*e, false);
        if (ScriptWeapon* w = e->weapon.Get()) {
            w->HideWeapon();
            if (!w->pw)
                w->pw = this;
            if (!w->crosshair)
                w->crosshair = crosshair;
        }
    }
    if (weaponsInUse.size() < 2) {
        Log::Error(gameObject().Path() + ": WeaponsPlayer.weaponsInUse has " +
                   std::to_string(weaponsInUse.size()) + " slots, needs 2 or 3");
        // Slots 0 and 1 are written by index below, so the vector must hold at least two elements
        // even when the level supplied fewer.
        weaponsInUse.resize(2);
    }
    const int firstSlots[2] = {selectWepSlot1, selectWepSlot2};
    for (int s = 0; s < 2; ++s) {
        WeaponListNew* e = Entry(firstSlots[s]);
        if (!e) {
            Log::Error(gameObject().Path() + ": WeaponsPlayer.selectWepSlot" + std::to_string(s + 1) + " = " +
                       std::to_string(firstSlots[s]) + " is no weaponList entry; the slot holds empty hands");
            e = Entry(0);
        }
        weaponsInUse[static_cast<size_t>(s)] = e;
        if (e)
            e->inUse = true;
    }
    // The third slot keeps the entry the level put there; only its mark is set, since the loop
    // above cleared it.
    if (weaponsInUse.size() > 2)
        if (WeaponListNew* gadget = Slot(kGadgetSlot))
            gadget->inUse = true;
    weaponToSelect = currentWeapon = 0;
    // The first draw uses the ordinary switch with slot 0 as both the slot left and the slot
    // drawn, so it comes after that entry's own switch time.
    StartRoutine(DeselectWeapon(kGun));
}

WeaponListNew* WeaponsPlayer::Entry(int index) const {
    return index >= 0 && index < static_cast<int>(weaponList.size())
               ? weaponList[static_cast<size_t>(index)].Get()
               : nullptr;
}

WeaponListNew* WeaponsPlayer::Slot(int i) const {
    return i >= 0 && i < static_cast<int>(weaponsInUse.size()) ? weaponsInUse[static_cast<size_t>(i)].Get()
                                                               : nullptr;
}

// Does not clear the mark of the entry it replaces. DropWeapon does that and also reads the old
// slot, so it has to run first.
bool WeaponsPlayer::PutInCurrentSlot(int index) {
    WeaponListNew* e = Entry(index);
    if (!e || currentWeapon < 0 || currentWeapon > LastSlot())
        return false;
    weaponsInUse[static_cast<size_t>(currentWeapon)] = e;
    e->inUse = true;
    return true;
}

// ---- every frame ----

void WeaponsPlayer::OnUpdate() {
    // The cursor lock always reads true in this game.
    if (switching || !canSwitch)
        return;
    // Comparing the keys with `weaponToSelect` rather than `currentWeapon` ignores a key for the
    // slot already asked for.
    const int slots = static_cast<int>(weaponsInUse.size());
    if (!specialSelected) {
        if (Input::GetKeyDown(kKey1) && slots >= 1 && weaponToSelect != 0) {
            weaponToSelect = 0;
            StartRoutine(DeselectWeapon(kGun));
        } else if (Input::GetKeyDown(kKey2) && slots >= 2 && weaponToSelect != 1) {
            weaponToSelect = 1;
            StartRoutine(DeselectWeapon(kGun));
        } else if (Input::GetKeyDown(kKey3) && slots >= 3 && weaponToSelect != 2) {
            weaponToSelect = 2;
            StartRoutine(DeselectWeapon(kGadget));
        }
        // Held, the button cycles: the next switch starts in the first frame that allows one.
        if (Input::GetButton(kNextWeapon) && !switching) {
            // Steps up and wraps to slot 0: with three slots, 1 goes to 2 (the gadget) and 2 goes
            // to 3, past the last slot 2, so 0. With two slots, 1 wraps straight to 0.
            weaponToSelect += 1;
            if (weaponToSelect > LastSlot()) {
                weaponToSelect = 0;
                StartRoutine(DeselectWeapon(kGun));
            } else {
                StartRoutine(DeselectWeapon(weaponToSelect == kGadgetSlot ? kGadget : kGun));
            }
        }
        // Only negative scrolling switches, one slot down; from slot 0 it wraps to the last one,
        // which is the gadget when there are three slots.
        if (Input::GetAxis(kScroll) < 0.0f && !switching) {
            weaponToSelect -= 1;
            if (weaponToSelect < 0)
                weaponToSelect = LastSlot();
            StartRoutine(DeselectWeapon(weaponToSelect == kGadgetSlot ? kGadget : kGun));
        }
    }
    if (Input::GetKeyDown(kKey4) && !special.empty() && sentrygunUnits >= 1) {
        specialSelected = true;
        StartRoutine(DeselectWeapon(kSpecial));
        // The unit is taken on the key press, before the put-away delay. SelectSpecial gives it
        // back if the item turns out to be unable to place anything.
        sentrygunUnits -= 1;
    }
    // Empty hands cannot be dropped, nor can the gadget. A gun leaves its slot holding entry 0,
    // which is why that entry must exist. Without a mover the speed counts as 0 and the drop is
    // allowed.
    if (Input::GetKeyDown(kKeyDrop) && Slot(currentWeapon) != Entry(0)) {
        if (currentWeapon == kGadgetSlot) {
            ClearInfo();
            return;
        }
        const CharacterMover* mover = playerController ? playerController->controller.Get() : nullptr;
        const float speed = mover ? glm::length(mover->velocity()) : 0.0f;
        if (speed < kDropSpeedLimit && Entry(0)) {
            DropWeapon(currentWeapon, 2);
            PutInCurrentSlot(0);
            SelectWeapon(currentWeapon, kGun);
        }
    }
    // With the gadget out no ray is cast, so a pickup or purchase cannot overwrite its slot.
    if (currentWeapon == kGadgetSlot)
        ClearInfo();
    else
        PickupRay();
}

void WeaponsPlayer::PickupRay() {
    const GameObject* parent = gameObject().parent();
    // The ray starts at the parent's position but points along this object's own forward axis.
    const glm::vec3 origin = parent ? parent->transform.position() : transform().position();
    if (!Physics::Raycast(origin, transform().forward(), &hit, kPickupReach,
                          static_cast<uint32_t>(layerMaskWeapon))) {
        ClearInfo();
        return;
    }
    // Set before the object is examined; the branches that find nothing to show undo it through
    // ClearInfo.
    showInfo = true;
    GameObject* struck = hit.gameObject.Get();
    if (!struck) {
        ClearInfo();
        return;
    }
    if (struck->tag == kBuyTag) {
        pickupGUI = false;
        if (const InfoBuyWeapon* buy = struck->GetComponent<InfoBuyWeapon>().Get())
            LookAtBuyPoint(*buy);
        else
            ClearInfo();
    } else {
        LookAtPickup(*struck);
    }
}

void WeaponsPlayer::LookAtBuyPoint(const InfoBuyWeapon& buy) {
    textWepName = buy.weaponName;
    WeaponListNew* sold = Entry(buy.weaponIndex);
    // A special point sells units, not an entry, so it never counts as carried and its price shown
    // is always `weaponPrice`.
    const bool carried = !buy.special && sold && sold->inUse;
    wepInUseGUI = carried;
    // For a gun already carried the point sells its ammunition: the HUD's price is that one.
    wepPrice = carried ? buy.ammoPrice : buy.weaponPrice;
    if (!Input::GetKeyDown(kKeyUse))
        return;
    ManagerScore* score = scoreManager.Get();
    const float money = score ? score->currentScore : 0.0f;
    // Without a score object this is true, which fails every purchase test below. That is what
    // keeps the `score->` calls from reaching a null pointer. With one, buying waits until
    // `updatingScore` is false.
    const bool counting = !score || score->updatingScore;
    if (!buy.special) {
        if (sold && money >= static_cast<float>(buy.weaponPrice) && !counting && !carried) {
            // Mode 1 lets the old gun fall with a spin only, where a pickup or the drop key uses 2
            // and throws it.
            DropWeapon(currentWeapon, 1);
            PutInCurrentSlot(buy.weaponIndex);
            SelectWeapon(weaponToSelect, kGun);
            score->DecreaseScore(buy.weaponPrice);
            return;
        }
        const WeaponListNew* drawn = Slot(currentWeapon);
        ScriptWeapon* gun = drawn ? drawn->weapon.Get() : nullptr;
        // Ammunition goes only to the gun in hand: the drawn entry must be selected and bear the
        // point's name. The limit is tested before adding, so a reserve of 299 plus 30 becomes
        // 329, and the next purchase is refused.
        if (money >= static_cast<float>(buy.ammoPrice) && !counting && carried && gun && drawn->selected &&
            gun->numberOfClips < kReserveLimit && drawn->weaponName == buy.weaponName) {
            gun->numberOfClips += buy.ammoAmount;
            score->DecreaseScore(buy.ammoPrice);
            return;
        }
    } else if (money >= static_cast<float>(buy.weaponPrice) && !counting) {
        score->DecreaseScore(buy.weaponPrice);
        sentrygunUnits += 1;
        return;
    }
    // Reached by a key press that bought nothing: too little money, a score still updating, a full
    // reserve, or a carried gun that is not the one drawn.
    Refuse();
}

void WeaponsPlayer::LookAtPickup(GameObject& struck) {
    pickupGUI = true;
    InfoWeapon* info = struck.GetComponent<InfoWeapon>().Get();
    if (!info) {
        // Something on the pickups' layers that is no pickup: nothing to show or take.
        ClearInfo();
        return;
    }
    textWepName = info->weaponName;
    WeaponListNew* lying = Entry(info->weaponIndex);
    wepInUseGUI = lying && lying->inUse;
    // A weapon already carried stays on the ground, and the key press is ignored without the
    // refusal sound.
    if (!Input::GetKeyDown(kKeyUse) || !lying || lying->inUse)
        return;
    DropWeapon(currentWeapon, 2);
    PutInCurrentSlot(info->weaponIndex);
    SelectWeapon(weaponToSelect, kGun);
    // The pickup is the object with the marker: a level may group its pickups under one parent.
    world().Destroy(info->gameObject());
    ClearInfo();
}

void WeaponsPlayer::Refuse() {
    if (!errorSound)
        return;
    if (Ref<AudioSource> source = GetComponent<AudioSource>())
        source->PlayOneShot(errorSound, 0.1f);
    else
        PlayClipAtPoint(world(), errorSound, transform().position(), 0.1f);
}

// ---- switching ----

void WeaponsPlayer::PutGunsAway() {
    for (const Ref<WeaponListNew>& ref : weaponsInUse) {
        WeaponListNew* e = ref.Get();
        // The gadget is skipped by name, not by slot number; DeselectWeapon turns it off through
        // its controller instead.
        if (!e || e->weaponName == kGadgetName)
            continue;
        if (ScriptWeapon* w = e->weapon.Get())
            StartRoutine(w->DeselectWeapon());
        SetController(*e, false);
        e->selected = false;
    }
}

Routine WeaponsPlayer::DeselectWeapon(int abc) {
    switching = true;
    PutGunsAway();
    pending::DeactivateGadget(gadgetController.Get());
    const WeaponListNew* leaving = Slot(currentWeapon);
    // `currentWeapon` still names the old slot here, so the delay belongs to the weapon being
    // left; an empty slot waits 0.5 s. `weaponToSelect` is read only after the wait, so the slot
    // drawn is whichever it names by then.
    co_await WaitSeconds{leaving ? leaving->wepSwitchTime : 0.5f};
    if (abc == kSpecial) {
        SelectSpecial(0);
    } else if (abc == kGadget) {
        SelectWeapon(weaponToSelect, kGadget);
    } else {
        SelectWeapon(weaponToSelect, kGun);
        // SelectWeapon has already updated `currentWeapon`, so this plays the animation of the new
        // slot.
        if (HUDManager* hud = HUD_MGR.Get(); hud && hud->Slots && currentWeapon <= 1)
            hud->Slots->Play(currentWeapon == 0 ? hud->AnimSlot1 : hud->AnimSlot2);
    }
}

// Expects the other weapons to be put away already, since it only turns the chosen one on. In
// gadget mode the entry's `selected` flag is left as it was.
void WeaponsPlayer::SelectWeapon(int i, int abc) {
    if (abc == kGadget) {
        // The gadget's own draw ends the switch; a level without a gadget controller ends it here,
        // or the inventory would never switch again.
        if (!pending::ActivateGadget(gadgetController.Get()))
            switching = false;
    } else if (abc == kGun) {
        WeaponListNew* e = Slot(i);
        ScriptWeapon* w = e ? e->weapon.Get() : nullptr;
        if (w)
            w->SelectWeapon(); // ends the switch
        else
            switching = false;
        if (e) {
            SetController(*e, true);
            e->selected = true;
        }
    }
    currentWeapon = i;
}

// Starts the put-aways without a wait or a following draw. `switching` stays raised, so the caller
// has to bring a weapon back through SelectWeapon.
void WeaponsPlayer::QuickDeselectWeapon() {
    switching = true;
    PutGunsAway();
}

void WeaponsPlayer::SelectSpecial(int i) {
    GameObject* item =
        i >= 0 && i < static_cast<int>(special.size()) ? special[static_cast<size_t>(i)].Get() : nullptr;
    // The placer runs by itself once its object is out, and hands the weapon back when it has
    // planted. An item that cannot place anything gives the unit and the weapon back at once.
    if (item && pending::SentryPlacer(*item)) {
        item->SetActive(true);
        // `currentWeapon` was not touched by the special switch, so it still names the slot to
        // return to. `specialSelected` and `switching` stay raised here while the placer is out.
        return;
    }
    specialSelected = false;
    sentrygunUnits += 1;
    SelectWeapon(currentWeapon, currentWeapon == kGadgetSlot ? kGadget : kGun);
}

// Puts every slot away at once, then throws out the pickup of slot `index`. Callers follow it with
// SelectWeapon, or `switching` would stay raised. The slot itself is not emptied here.
void WeaponsPlayer::DropWeapon(int index, int useForce) {
    switching = true;
    for (const Ref<WeaponListNew>& ref : weaponsInUse) {
        WeaponListNew* e = ref.Get();
        if (!e)
            continue;
        if (ScriptWeapon* w = e->weapon.Get())
            w->QuickDeselectWeapon();
        SetController(*e, false);
        e->selected = false;
    }
    WeaponListNew* dropped = Slot(index);
    if (!dropped || !dropped->weaponToDrop || !dropPosition)
        return;
    const Transform& at = dropPosition->transform;
    GameObject* pickup = world().Instantiate(dropped->weaponToDrop.Get(), at.position(), at.rotation());
    // Cleared so that the same weapon can be picked up or bought again; both tests refuse an entry
    // marked in use.
    dropped->inUse = false;
    Rigidbody* body = pickup ? pickup->GetComponent<Rigidbody>().Get() : nullptr;
    if (!body)
        return;
    // Force and torque are relative to the pickup's own axes, so the throw follows the rotation
    // copied from `dropPosition`.
    if (useForce == 2) {
        body->AddRelativeForce({0.0f, 1000.0f, 1500.0f});
        body->AddRelativeTorque({50.0f, -200.0f, 0.0f});
    } else {
        body->AddRelativeTorque({-10.0f, -100.0f, 0.0f});
    }
}

// ---- registration ----

void WeaponListNew::Reflect(TypeBuilder<WeaponListNew>& t) {
    DZ_FIELDS(t, weaponName, weaponGO, wepController, weapon, weaponToDrop, wepSwitchTime, showAmmo, selected,
              inUse);
}

void InfoWeapon::Reflect(TypeBuilder<InfoWeapon>& t) {
    DZ_FIELDS(t, weaponIndex, weaponName);
}

void InfoBuyWeapon::Reflect(TypeBuilder<InfoBuyWeapon>& t) {
    DZ_FIELDS(t, weaponName, weaponIndex, weaponPrice, ammoPrice, ammoAmount, special);
}

void WeaponsPlayer::Reflect(TypeBuilder<WeaponsPlayer>& t) {
    DZ_FIELDS(t, weaponsInUse, weaponList, special, sentrygunUnits, canSwitch, weaponToSelect, currentWeapon,
              switching, bullets, mags, dropPosition, specialSelected, layerMaskWeapon, scoreManager,
              playerController, showInfo, pickupGUI, textWepName, wepInUseGUI, wepPrice, errorSound,
              gadgetController, selectWepSlot1, selectWepSlot2);
    // These two stay out of the field list: `hit` is refilled by the pickup ray and HUD_MGR is
    // looked up again in OnStart.
    t.ScratchRefs(&WeaponsPlayer::hit);
    t.InternalRef(&WeaponsPlayer::HUD_MGR);
    t.Operation("SelectWeapon", &WeaponsPlayer::SelectWeapon);
    t.Operation("DeselectWeapon", &WeaponsPlayer::DeselectWeapon);
    t.Operation("QuickDeselectWeapon", &WeaponsPlayer::QuickDeselectWeapon);
    t.Operation("SelectSpecial", &WeaponsPlayer::SelectSpecial);
    t.Operation("DropWeapon", &WeaponsPlayer::DropWeapon);
}

DZ_REGISTER_COMPONENT(WeaponListNew)
DZ_REGISTER_COMPONENT(InfoWeapon)
DZ_REGISTER_COMPONENT(InfoBuyWeapon)
DZ_REGISTER_COMPONENT(WeaponsPlayer)

} // namespace dz
