#pragma once
// A first-person firearm. One component reads the fire, aim, reload, knife, grenade and fire-mode
// inputs, decides when a round may leave (fire mode, cadence, bursts, ammunition), clones the
// projectile and hands it its flight values, counts and reloads the three ammunition kinds, draws
// and puts the weapon away, lends the hands to the knife, the throwables and ladders, and shows the
// shot-frame effects and ejected shells (ScriptWeapon.cpp). The same component aims down the
// sights, zooms, spreads, kicks, draws the laser and drives the crosshair (ScriptWeaponAim.cpp).
//
// Every per-frame step runs only while `gunActive` (set by the draw, cleared by the put-aways).
// The reload is the one routine other steps stop, always under its name "Reload".

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace dz {

class DynamicCrosshairNew;
class HUDManager;
class Light;
class MeshRenderer;
class PlayerController;
class ScriptExplosives;
class WeaponScriptAnimations;
class WeaponsPlayer;

enum class FireModeGun {
    NoWeapon = 0,
    Semi = 1,
    Auto = 2,
    BurstSemi = 3,
    BurstAuto = 4,
    Shotgun = 5,
    Launcher = 6
};
enum class AmmoTypeGun { byClip = 0, byBullet = 1, Shotgun = 2 };
enum class BulletTypeGun { simpleBullet = 0, advancedBullet = 1, Arrow = 2, Rocket = 3 };
enum class ZoomingGun { None = 0, Simple = 1, Scope = 2 };
enum class KickBackTypeGun { None = 0, KB_Auto = 1, KB_Semi = 2, KB_ADW = 3 };

class ScriptWeapon : public Component {
public:
    // Resting fields of view: zoom and every put-away return to them.
    static constexpr float kMainFov = 60.0f;
    static constexpr float kWeaponFov = 45.0f;
    // Why the hands are lent away (DisableFunctionality / EnableFunctionality).
    static constexpr int kHandsLent = 1; // knife, throwable, ladder
    static constexpr int kReloadHands = 2;
    // PlayerController.ladderState hand-over values.
    static constexpr int kLadderLatched = 1;
    static constexpr int kLadderBackOnGround = 2;
    static constexpr int kLadderWeaponAway = 3;
    static constexpr int kLadderNone = 0;
    // The laser never sees the view model's layer.
    static constexpr int kWeaponLayer = 8;

    FireModeGun typeOfFireMode = FireModeGun::Semi;
    ZoomingGun Zoom = ZoomingGun::None;
    AmmoTypeGun typeOfAmmo = AmmoTypeGun::byBullet;
    KickBackTypeGun typeOfKickBack = KickBackTypeGun::None;
    bool canFire = true;    // fire input is read this frame
    bool autoReload = true; // reload by itself when empty (and never click)
    bool aimDownSights = false;
    bool muzzleFlashEnabled = false;
    Ref<GameObject> muzzleFlash; // rolled at random on each shot frame
    Ref<MeshRenderer> muzzleFlashRenderer;
    bool muzzleLightEnabled = false;
    Ref<Light> muzzleLight;
    bool smokeEnabled = false;
    Ref<GameObject> smokePosition;
    AssetRef<Template> smoke;
    bool animatedShell = false; // shells parented to the port rather than thrown bodies
    bool shellsEnabled = false;
    Ref<GameObject> shellEjectPosition;
    AssetRef<Template> shellAnim;
    AssetRef<Template> shellRigid;
    float timeBeforeEjection = 0.0f; // s from the shot to the shell
    bool playAudioEffect = false;    // the shell sound
    Ref<GameObject> mainCamera;
    Ref<GameObject> weaponCamera;
    Ref<GameObject> player;    // root of the weapon's hierarchy, taken on first activation
    float drawAnimTime = 0.8f; // s a draw takes before the weapon may fire

private:
    bool inRun = false;

public:
    int SGpelletsPerShot = 10;
    int shotsPerBurst = 3;
    float burstTime = 0.1f; // s between rounds of a burst

private:
    bool bursting = false;

public:
    float maxPenetration = 6.0f; // budget handed to an advanced bullet
    float damage = 10.0f;
    float bulletSpeed = 100.0f; // units/s
    float fireRate = 0.1f;      // s between shots (between bursts in the burst modes)
    int force = 50;             // impact force handed to bullets
    int bulletsPerClip = 30;    // magazine (shotgun: tube) capacity
    int numberOfClips = 3;      // reserve: spare magazines (byClip) or rounds (byBullet, Shotgun)
    float reloadTime = 3.0f;    // s of a magazine reload
    int bulletsLeft = 0;
    bool gunActive = false;
    bool reloading = false;

private:
    int64_t m_LastFrameShot = -1;
    // Game time before which no further shot may leave. Kept in double like the clock itself: a
    // float rounds away the strict "more than fireRate apart" after a few minutes of play.
    double nextFireTime = 0.0;
    bool playing = false; // the empty click is running

public:
    // Recoil (ScriptWeaponAim.cpp).
    float kickBackAmountY = 0.5f; // KB_Auto: largest pitch kick
    float kickBackAmountX = 0.5f; // KB_Auto: largest yaw kick either way
    float kickAmount = 3.0f;      // KB_Semi: degrees of upward tilt a shot
    float kickOffset = 1.0f;      // KB_Semi: largest sideways tilt, degrees
    float returnSpeed = 2.0f;     // rate at which the kick point returns to rest
    Ref<GameObject> kickGO;       // parent of the view model that recoil tilts
    float kbamount = 10.0f;       // KB_ADW: degrees of upward tilt a shot
    float minOffset = -6.0f;      // KB_ADW: sideways tilt range, degrees
    float maxoffset = 6.0f;
    float kbtime = 0.1f; // KB_ADW: s the tilt takes
    // Spread (ScriptWeaponAim.cpp).
    float baseSpread = 0.01f;   // floor at the hip
    float hipMaxSpread = 0.2f;  // ceiling at the hip
    float aimMaxSpread = 0.05f; // ceiling while aiming (floor 0.01)

private:
    float spread = 0.0f;

public:
    float spreadIncrease = 0.3f; // added a round
    float spreadDecrease = 1.0f; // removed a second
    // Aiming and zoom (ScriptWeaponAim.cpp).
    int scopeFOV = 10; // degrees reached when zoomed; also the zoom-in rate's numerator

private:
    bool show = true; // the scope overlay is up

public:
    std::string scopeTexture; // picture under data/; a scope shows its overlay only with one
    float zoomInSpeed = 0.1f;
    float zoomOutSpeed = 0.1f;
    bool aiming = false;
    glm::vec3 hipPosition{0.0f}; // view model's local position at the hip
    glm::vec3 aimPosition{0.0f}; // and at the sights
    float aimInSpeed = 0.12f;    // s the slide into the sights takes
    float aimOutSpeed = 0.2f;    // and out of them

private:
    glm::vec3 curVect{0.0f};

public:
    bool canAim = true;
    bool laserEnabled = false;
    Ref<GameObject> laserGO; // carries a two-point LineRenderer
    Ref<GameObject> laserHitPoint;
    bool enableCrosshair = false;
    bool updateCrosshair = false;
    float multiplier = 3.5f; // spread to crosshair units
    int crosshairType = 0;
    Ref<PlayerController> playerController;
    Ref<WeaponScriptAnimations> weaponAnimationScript;
    Ref<ScriptExplosives> explosivesScript;
    Ref<DynamicCrosshairNew> crosshair;
    Ref<WeaponsPlayer> pw;
    AssetRef<Template> bulletTemplate;
    Ref<GameObject> bulletPosition;
    float bulletGravity = 1.0f; // handed to an advanced bullet
    float scopeTexTime = 0.0f;  // game time at which the scope overlay comes up
    bool knifeOrGrenade = false;
    float charMoves = 0.0f; // movement part of the crosshair spread
    BulletTypeGun bullet = BulletTypeGun::simpleBullet;
    float StartPenetrationRange = 0.0f;
    float EndPenetrationRange = 0.0f;

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    void SelectWeapon();
    Routine DeselectWeapon();
    void QuickDeselectWeapon();
    void HideWeapon() { ShowRenderers(false); }
    void Running();
    void StopRunning() { inRun = false; }
    Routine Reload();
    Routine BurstFire();
    Routine EjectShell();
    Routine OutOfAmmo();
    Routine DrawTime();
    Routine DisableFunctionality(int reason, float waitTime);
    Routine EnableFunctionality(int reason);
    // Gives the hands to a ladder or a throwable after waitTime s, ending a reload first.
    void LendHands(float waitTime);
    // Ends a reload under way and gives its hands back (resetShotgun: a shotgun's clips stop
    // altogether instead of returning to idle).
    void GiveUpReload(bool resetShotgun);
    Routine FastKnife();
    Routine EventGrenadeThrow(int status);
    void FireMode();
    Routine Kick3(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time);

    float CurrentSpread() const { return spread; }
    bool ScopeShown() const { return show; }

    static void Reflect(TypeBuilder<ScriptWeapon>& t);

private:
    void SemiFire();
    void ShotgunFire();
    bool EmptyGate(); // true when nothing may fire
    void FireOneShot();
    void ShowRenderers(bool on);
    void ResetFieldsOfView();
    void StartReload();
    void StopReload() { StopRoutine("Reload"); }
    void ShotFrameEffects();
    // ScriptWeaponAim.cpp
    void ScopeOverlay();
    void CrosshairSpread();
    void ZoomRecoilAim();
    void SpreadGrowth();
    void SpreadDecay();
    void Kick();
    void Laser();

    Ref<HUDManager> hud;
    Ref<GameObject> scopeRoot;      // the HUD's overlay root, taken on first activation
    std::vector<float> setUpValues; // kept so a shot allocates nothing
};

} // namespace dz
