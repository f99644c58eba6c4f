#pragma once
// The in-game HUD's hub: it holds the on-screen elements that other components drive (the
// crosshair and its bars, the hit marker, the scope overlay, the use-key prompt, the fade image)
// and the look sensitivity that the player's look reads, and fills the displays itself every
// frame: the damage overlay, the hit marker, the rounds left, the pickup and purchase text, the
// frame rate, health, score, the kills still needed, the vehicle's speed and the helicopter's fuel.
//
// Canvases: the vehicle canvas is on while the car or the helicopter is driven and the on-foot
// canvas otherwise (a scene with both vehicles keeps the vehicle canvas while either is driven);
// once the HUD is switched off (the level's fade) it stays off.

#include "engine/core/Component.h"

#include <string>

namespace dz {

class Animation;
class Canvas;
class HealthControllerPlayer;
class HelicopterControllerNew;
class ManagerScore;
class PlayerController;
class UIImage;
class UIRect;
class UIText;
class UseVehicleNew2;
class WeaponsPlayer;

enum class StateHUD { Default = 0, Vehicle = 1, Disable = 2 };

class HUDManager : public Component {
public:
    // What a look component uses when the scene has no HUD.
    static constexpr float kDefaultSensitivity = 2.0f;

    Ref<UIImage> DamageReciver; // red damage overlay
    Ref<UIText> Ammo;
    Ref<UIRect> RootCross; // the crosshair, laid out by the drawn weapon's crosshair
    Ref<UIRect> CrossUp;
    Ref<UIRect> CrossDown;
    Ref<UIRect> CrossLeft;
    Ref<UIRect> CrossRight;
    Ref<UIImage> hitCross; // hit marker
    Ref<UIRect> ScopeRoot; // scope overlay, shown while a scope is up
    Ref<Animation> Slots;  // weapon-slot highlight
    std::string AnimSlot1 = "SlotFirst";
    std::string AnimSlot2 = "SlotSecond";
    Ref<UIText> WeaponInfo_Text; // pickup and purchase information
    StateHUD _StateHud = StateHUD::Default;
    Ref<Canvas> HUD_Main;
    Ref<Canvas> HUD_Vehicle;
    Ref<Canvas> HUD_ScoreManager;
    float sensitivity = kDefaultSensitivity; // look rate the player sets in the settings
    float updateInterval = 0.5f;             // seconds per frame-rate sample
    float accum = 0.0f;
    int frames = 0;
    float timeleft = 0.0f;
    std::string framerate;
    int showFrameRate = 0; // 1: count the frame rate
    Ref<UIRect> UseKey;    // use-key prompt
    Ref<UIImage> FadeTexture;
    bool ShowInfo = false; // a usable object is in reach
    // Layout elements the HUD fills as a player expects.
    Ref<UIText> Health;
    Ref<UIText> FrameRate;
    Ref<UIText> KMH;
    Ref<UIText> Score;
    Ref<UIText> KillsLeft;
    Ref<UIText> WeaponName_First; // the names of the weapons in the first and second slots
    Ref<UIText> WeaponName_Second;
    Ref<UIText> Fuel; // "FUEL 87%" in the helicopter, empty in the car (it runs on no fuel)

    void SwitchHUD(StateHUD State);
    // Shows or hides the crosshair root.
    void SetCrosshair(bool on);
    // Whether the car or the helicopter of the scene is being driven.
    bool Driving() const;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<HUDManager>& t);

private:
    void UpdateOnFoot();

    bool disabled = false;
    Ref<PlayerController> Player;
    Ref<HealthControllerPlayer> PlayerHealth;
    Ref<WeaponsPlayer> ManagerWeapon;
    Ref<ManagerScore> ScoreManager;
    Ref<UseVehicleNew2> Car;
    Ref<HelicopterControllerNew> Helicopter;
};

} // namespace dz
