/*
 * Looks up the player, weapons, score and vehicles once in OnStart, then polls them every frame
 * and writes what they hold into the canvases, texts and images. OnUpdate picks the canvas,
 * handles the prompt, the vehicle readouts and the kill count, and leaves health, score and weapon
 * texts to UpdateOnFoot. Everything goes through small setters that skip empty references and
 * unchanged values, so polling costs little. Without a player the update does nothing.
 */
#include "game/flow/HUDManager.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "engine/vehicles/RaycastCar.h"
#include "game/enemies/ManagerScore.h"
#include "game/flow/LevelManager.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PlayerController.h"
#include "game/vehicles/HelicopterControllerNew.h"
#include "game/vehicles/UseVehicleNew2.h"
#include "game/weapons/WeaponsPlayer.h"

#include <cmath>
#include <cstdio>

namespace dz {

namespace {
void SetText(const Ref<UIText>& text, const std::string& value) {
    if (UIText* t = text.Get(); t && t->text != value)
        t->text = value;
}
// Only the opacity: the tint is the layout's (a plain red image is the damage overlay; pure white
// would flash the screen white on every hit).
void SetOpacity(const Ref<UIImage>& image, float opacity) {
    if (UIImage* i = image.Get(); i && i->color.a != opacity)
        i->color.a = opacity;
}
void SetCanvas(const Ref<Canvas>& canvas, bool on) {
    if (Canvas* c = canvas.Get(); c && c->enabled() != on)
        c->SetEnabled(on);
}
void SetShown(GameObject& o, bool on) {
    if (o.activeSelf() != on)
        o.SetActive(on);
}
// snprintf cuts the result to 255 characters, so a long weapon name shortens the line instead of
// overrunning the buffer.
std::string Format(const char* pattern, const std::string& a, int b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str(), b);
    return buffer;
}
} // namespace

// Shows at most one of the two canvases; Disable matches neither, so both go dark. It also sets a
// flag that stops OnUpdate from choosing a canvas again, and nothing in this code clears it. The
// score canvas isn't touched here.
void HUDManager::SwitchHUD(StateHUD State) {
    if (State == StateHUD::Disable)
        disabled = true;
    SetCanvas(HUD_Main, State == StateHUD::Default);
    SetCanvas(HUD_Vehicle, State == StateHUD::Vehicle);
}

void HUDManager::SetCrosshair(bool on) {
    if (UIRect* cross = RootCross.Get()) {
        SetShown(cross->gameObject(), on);
    }
}

// The car counts while the player is in it, the helicopter while its controls are enabled. A
// vehicle that is absent counts as not driven.
bool HUDManager::Driving() const {
    const UseVehicleNew2* car = Car.Get();
    const HelicopterControllerNew* heli = Helicopter.Get();
    return (car && car->inCar) || (heli && heli->controlsEnabled);
}

void HUDManager::OnStart() {
    Player = world().FindComponent<PlayerController>();
    if (PlayerController* p = Player.Get()) {
        PlayerHealth = p->GetComponent<HealthControllerPlayer>();
        // Looked up only when there is a player; otherwise the reference stays as it was and the
        // HUD is switched off.
        ManagerWeapon = world().FindComponent<WeaponsPlayer>(true);
    } else {
        Log::Error(gameObject().Path() + ": HUDManager found no PlayerController; the HUD is off");
        SwitchHUD(StateHUD::Disable);
    }
    ScoreManager = world().FindComponent<ManagerScore>();
    // The canvas follows the look-up both ways: shown when a score object was found, hidden when
    // not.
    if (HUD_ScoreManager)
        SetShown(HUD_ScoreManager->gameObject(), static_cast<bool>(ScoreManager));
    if (!ScoreManager)
        Log::Error(gameObject().Path() + ": HUDManager found no ManagerScore; the score canvas is off");
    // Either vehicle may be absent, which is normal for a scene and so only logged as information.
    Car = world().FindComponent<UseVehicleNew2>(true);
    Helicopter = world().FindComponent<HelicopterControllerNew>(true);
    if (!Car)
        Log::Info("HUDManager: the scene has no car");
    if (!Helicopter)
        Log::Info("HUDManager: the scene has no helicopter");
    // Starts with a full interval, so the first average isn't taken from a single frame.
    timeleft = updateInterval;
}

void HUDManager::OnUpdate() {
    if (!Player)
        return;
    const float dt = Time::DeltaTime();
    // A frame of zero length, as in a pause, is left out because the rate divides by dt.
    if (showFrameRate == 1 && dt > 0.0f) {
        timeleft -= dt;
        accum += Time::TimeScale() / dt;
        ++frames;
        if (timeleft <= 0.0f) {
            // This is the mean of the frames' own rates, not frames over time: at normal time
            // scale, frames of 0.02 s and 0.01 s give (50 + 100) / 2 = 75. frames is at least 1
            // here, having just been raised.
            framerate = std::to_string(static_cast<int>(std::lround(accum / static_cast<float>(frames))));
            SetText(FrameRate, framerate + " FPS");
            timeleft = updateInterval;
            accum = 0.0f;
            frames = 0;
        }
    }
    const bool driving = Driving();
    // In a scene with neither vehicle the canvases stay as they were set, since there is nothing
    // to switch between.
    if (!disabled && (Car || Helicopter))
        SwitchHUD(driving ? StateHUD::Vehicle : StateHUD::Default);
    if (_StateHud != StateHUD::Vehicle)
        UpdateOnFoot();
    if (UIRect* prompt = UseKey.Get())
        SetShown(prompt->gameObject(), ShowInfo && !driving);
    // This only hides the crosshair. Leaving the vehicle doesn't bring it back here; that takes a
    // call to SetCrosshair(true).
    if (driving)
        SetCrosshair(false);
    if (const UseVehicleNew2* car = Car.Get(); car && car->inCar && car->CarScript) {
        SetText(KMH, std::to_string(static_cast<int>(car->CarScript->kmh)) + " KM/H");
        // Clears the fuel text, which may still hold the helicopter's last reading.
        SetText(Fuel, "");
    }
    // Comes after the car and writes the same two texts, so the helicopter's values win if both
    // are active.
    if (const HelicopterControllerNew* heli = Helicopter.Get(); heli && heli->controlsEnabled) {
        // The factor 3.6 turns metres per second into km/h: 10 becomes 36.
        if (Ref<Rigidbody> body = heli->GetComponent<Rigidbody>())
            SetText(KMH, std::to_string(static_cast<int>(glm::length(body->velocity()) * 3.6f)) + " KM/H");
        // Rounded up, so 0.2 still reads 1% and 0% means the tank is really empty.
        SetText(Fuel,
                "FUEL " + std::to_string(static_cast<int>(std::ceil(std::max(0.0f, heli->fuel)))) + "%");
    }
    if (const LevelManager* level = LevelManager::m_instance.Get())
        SetText(KillsLeft, std::to_string(level->KillsStillNeeded()));
}

void HUDManager::UpdateOnFoot() {
    if (const HealthControllerPlayer* health = PlayerHealth.Get()) {
        // The first 1.0 of alpha doesn't show: 1.5 gives an opacity of 0.5, and 1.0 gives none.
        SetOpacity(DamageReciver, health->alpha - 1.0f);
        // Hit points below zero after a heavy hit read as 0; fractions are cut off.
        SetText(Health, std::to_string(static_cast<int>(std::max(0.0f, health->hitPoints))));
    }
    const ManagerScore* score = ScoreManager.Get();
    if (score) {
        SetOpacity(hitCross, score->alphaHit);
        SetText(Score, std::to_string(static_cast<int>(score->currentScore)));
    }
    const WeaponsPlayer* weapons = ManagerWeapon.Get();
    // Without weapons the texts below keep what they last showed.
    if (!weapons)
        return;
    // May be empty, in which case the ammo line shows the same dashes as for a weapon that hides
    // its ammo.
    const WeaponListNew* drawn = weapons->Slot(weapons->currentWeapon);
    if (const WeaponListNew* first = weapons->Slot(0))
        SetText(WeaponName_First, first->weaponName);
    if (const WeaponListNew* second = weapons->Slot(1))
        SetText(WeaponName_Second, second->weaponName);
    if (drawn && drawn->showAmmo)
        SetText(Ammo, "<size=30><color=#FFF24D>" + std::to_string(weapons->bullets) + "</color></size>");
    else
        SetText(Ammo, "__  / __");
    if (weapons->showInfo) {
        // This is the counting score, so just after a pay-out an item can read as too dear until
        // the count catches up. With no score object the money is 0.
        const float money = score ? score->currentScore : 0.0f;
        // A pickup is tested first because it shows no price. For the rest, a price equal to the
        // money is affordable: 500 against 500 shows the plain price, 500 against 499 the refusal.
        if (weapons->pickupGUI)
            SetText(WeaponInfo_Text, weapons->wepInUseGUI ? weapons->textWepName + " is already equipped"
                                                          : "<size=8>" + weapons->textWepName + "</size>");
        else if (static_cast<float>(weapons->wepPrice) > money)
            SetText(WeaponInfo_Text, Format("%s \n Not enough money   [ Price = %d ] ", weapons->textWepName,
                                            weapons->wepPrice));
        else
            SetText(WeaponInfo_Text,
                    Format("%s \n [ Price = %d ] ", weapons->textWepName, weapons->wepPrice));
    } else {
        SetText(WeaponInfo_Text, ""); // nothing in reach: the line goes
    }
}

void HUDManager::Reflect(TypeBuilder<HUDManager>& t) {
    DZ_FIELDS(t, DamageReciver, Ammo, RootCross, CrossUp, CrossDown, CrossLeft, CrossRight, hitCross,
              ScopeRoot, Slots, AnimSlot1, AnimSlot2, WeaponInfo_Text, _StateHud, HUD_Main, HUD_Vehicle,
              HUD_ScoreManager, sensitivity, updateInterval, accum, frames, timeleft, framerate,
              showFrameRate, UseKey, FadeTexture, ShowInfo, Health, FrameRate, KMH, Score, KillsLeft,
              WeaponName_First, WeaponName_Second, Fuel);
    // These six are filled by OnStart and registered apart from the fields above.
    t.InternalRef(&HUDManager::Player);
    t.InternalRef(&HUDManager::PlayerHealth);
    t.InternalRef(&HUDManager::ManagerWeapon);
    t.InternalRef(&HUDManager::ScoreManager);
    t.InternalRef(&HUDManager::Car);
    t.InternalRef(&HUDManager::Helicopter);
    t.Operation("SwitchHUD", &HUDManager::SwitchHUD);
}

// The names and numbers have to follow the StateHUD enum when a state is added.
DZ_REGISTER_ENUM(StateHUD, {"Default", 0}, {"Vehicle", 1}, {"Disable", 2});
DZ_REGISTER_COMPONENT(HUDManager)

} // namespace dz
