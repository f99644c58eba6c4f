/*
 * Drives one gun from draw to put-away. SelectWeapon starts DrawTime, which sets `gunActive`; from
 * then on OnUpdate decides who has the hands, reads the keys and fires by mode. Every firing path
 * passes EmptyGate and ends in FireOneShot, which launches the round and notes the frame that
 * OnLateUpdate compares to light the flash. Reloads, the knife, grenades and ladders run as
 * routines that take the hands and return them through DisableFunctionality and
 * EnableFunctionality, with `reloading` and `knifeOrGrenade` blocking fire meanwhile.
 */
#include "game/weapons/ScriptWeapon.h"

#include "engine/agents/AgentsSystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UIRect.h"
#include "game/enemies/DamageMessages.h"
#include "game/explosives/ScriptExplosives.h"
#include "game/flow/HUDManager.h"
#include "game/player/PlayerController.h"
#include "game/weapons/DynamicCrosshairNew.h"
#include "game/weapons/WeaponScriptAnimations.h"
#include "game/weapons/WeaponsPlayer.h"

#include <algorithm>
#include <cstdint>

namespace dz {

namespace {

const InputId kFire1("Fire1");
const InputId kKeyReload("R");
const InputId kKeyKnife("Q");
const InputId kKeyGrenade("G");
const InputId kKeyFireMode("H");

void SetFov(const Ref<GameObject>& cameraObject, float fov) {
    if (cameraObject)
        if (Ref<Camera> cam = cameraObject->GetComponent<Camera>())
            cam->fieldOfView = fov;
}

} // namespace

void ScriptWeapon::OnStart() {
    player = &gameObject().root();
    bulletsLeft = bulletsPerClip;
    if (muzzleFlashEnabled && muzzleFlashRenderer)
        muzzleFlashRenderer->SetEnabled(false);
    if (muzzleLightEnabled && muzzleLight)
        muzzleLight->SetEnabled(false);
    // For this type the reserve is set in magazines but counted in rounds: 3 magazines of 30
    // become 90. Reload relies on that unit when it tops up. The Shotgun type is not multiplied,
    // as its reserve is already taken shell by shell.
    if (typeOfAmmo == AmmoTypeGun::byBullet)
        numberOfClips *= bulletsPerClip;
    hud = world().FindComponent<HUDManager>();
    if (hud && hud->ScopeRoot)
        scopeRoot = &hud->ScopeRoot->gameObject();
    // Eight is the longest list FireOneShot fills, the one for advancedBullet, so refilling it per
    // shot needs no new memory.
    setUpValues.reserve(8);
}

void ScriptWeapon::OnUpdate() {
    // Until DrawTime ends, and again after the weapon is put away, no key is read and none of the
    // shared flags below is written.
    if (!gunActive)
        return;
    ScopeOverlay();

    // Who has the hands this frame.
    if (knifeOrGrenade) {
        // The branches go by priority: lent hands, then a reload or sprint, then aiming, then free
        // hands. Only the last gives back firing, switching and running together. The aiming
        // branch leaves canAim and canFire as they were, so a gun that could fire before aiming
        // still can.
        if (playerController) {
            playerController->canRun = false;
            playerController->run = false;
        }
        canAim = canFire = false;
        if (pw)
            pw->canSwitch = false;
    } else if (reloading || inRun) {
        canAim = canFire = false;
        if (pw)
            pw->canSwitch = false;
    } else if (aiming) {
        if (pw)
            pw->canSwitch = false;
    } else {
        canAim = canFire = true;
        if (pw)
            pw->canSwitch = true;
        if (playerController)
            playerController->canRun = true;
    }

    if (laserEnabled)
        Laser();
    if (pw) {
        pw->bullets = bulletsLeft;
        pw->mags = numberOfClips;
    }
    CrosshairSpread();

    // A player in the air does not start a reload by himself; one without a controller stands.
    const bool grounded = !playerController || playerController->grounded;
    // The key skips the ground test and the `autoReload` setting, but StartReload still refuses it
    // while sprinting, with lent hands, with no reserve or with a full magazine.
    if ((autoReload && bulletsLeft < 1 && !reloading && grounded) || Input::GetKeyDown(kKeyReload))
        StartReload();

    if (!aiming && !knifeOrGrenade) {
        if (Input::GetKeyDown(kKeyKnife)) {
            StartRoutine(FastKnife());
            if (reloading)
                StopReload();
        }
        // Pulling needs a chosen type, a grenade in stock and no pull already under way; without
        // the last two tests on the flags, pressing again would start a second pull.
        if (Input::GetKeyDown(kKeyGrenade) && explosivesScript &&
            explosivesScript->explType != Exposives::NONE && !explosivesScript->pull &&
            !explosivesScript->readyToThrow && explosivesScript->grenadeCount > 0)
            StartRoutine(EventGrenadeThrow(1));
    }
    // Kept outside the block above, because the pull itself has set `knifeOrGrenade`. Testing that
    // the key is not held, as well as its release, still throws when the player let go before the
    // grenade was ready.
    if (explosivesScript && explosivesScript->readyToThrow &&
        (Input::GetKeyUp(kKeyGrenade) || !Input::GetKey(kKeyGrenade)))
        StartRoutine(EventGrenadeThrow(2));

    if (Input::GetKeyDown(kKeyFireMode))
        FireMode();

    if (playerController) {
        // Each step moves the ladder state on at once, so the hands are lent and returned once per
        // climb and not in every frame.
        if (playerController->ladderState == kLadderLatched) {
            LendHands(0.0f);
            playerController->ladderState = kLadderWeaponAway;
        } else if (playerController->ladderState == kLadderBackOnGround) {
            StartRoutine(EnableFunctionality(kHandsLent));
            playerController->ladderState = kLadderNone;
        }
    }

    if (canFire) {
        // Semi and Launcher fire once per press, while Auto asks in every frame the button is held
        // and leaves the pace to `nextFireTime` in SemiFire.
        switch (typeOfFireMode) {
        case FireModeGun::Semi:
        case FireModeGun::Launcher:
            if (Input::GetButtonDown(kFire1))
                SemiFire();
            break;
        case FireModeGun::Auto:
            if (Input::GetButton(kFire1))
                SemiFire();
            break;
        case FireModeGun::BurstSemi:
            if (Input::GetButtonDown(kFire1))
                StartRoutine(BurstFire());
            break;
        case FireModeGun::BurstAuto:
            // Held: a burst is asked for every frame, and one asked for while a burst runs ends at
            // once; not making the routine then saves a coroutine frame each frame.
            if (Input::GetButton(kFire1) && !bursting)
                StartRoutine(BurstFire());
            break;
        case FireModeGun::Shotgun:
            if (Input::GetButtonDown(kFire1))
                ShotgunFire();
            break;
        case FireModeGun::NoWeapon:
            break;
        }
    }

    ZoomRecoilAim();
}

// Runs without the `gunActive` test, so a flash lit in the weapon's last active frame still goes
// out after it is put away. It comes after the update, when a shot made there has already noted
// its frame.
void ScriptWeapon::OnLateUpdate() {
    ShotFrameEffects();
    SpreadDecay();
}

// ---- firing ----

bool ScriptWeapon::EmptyGate() {
    // False lets the caller fire. A reload under way blocks the shot even when rounds are left.
    if (bulletsLeft > 0 && !reloading)
        return false;
    // With `autoReload` set, pulling the trigger on an empty weapon asks for a reload instead of
    // the click.
    if (autoReload)
        StartReload();
    // The click would end at once in these states; skipping the start spares a routine a frame
    // while the trigger stays held on an empty weapon.
    if (!(reloading || playing || inRun || autoReload || knifeOrGrenade))
        StartRoutine(OutOfAmmo());
    return true;
}

void ScriptWeapon::SemiFire() {
    if (EmptyGate())
        return;
    const double now = Time::GameTime();
    // The next time counts from this frame, so lateness is not made up. With `fireRate` 0.1 and
    // frames 0.04 s apart, a shot at 2.00 is followed by one at 2.12, the first frame past 2.10.
    if (nextFireTime < now) {
        FireOneShot();
        Kick();
        nextFireTime = now + fireRate;
        if (shellsEnabled)
            StartRoutine(EjectShell());
    }
}

void ScriptWeapon::ShotgunFire() {
    if (EmptyGate())
        return;
    const double now = Time::GameTime();
    if (now > nextFireTime) {
        // Each pellet is a full FireOneShot, with its own round, noise report and spread growth,
        // while the kick and the shell come once per pull.
        for (int i = 0; i < SGpelletsPerShot; ++i)
            FireOneShot();
        nextFireTime = now + fireRate;
        Kick();
        // FireOneShot leaves the count alone for Shotgun ammunition, so the one shell is taken
        // here: eight pellets bring 6 down to 5.
        bulletsLeft -= 1;
        if (shellsEnabled)
            StartRoutine(EjectShell());
    }
}

Routine ScriptWeapon::BurstFire() {
    // `bursting` is tested first, so a press during a burst does not reach EmptyGate, which could
    // start a reload or a click.
    if (bursting || EmptyGate())
        co_return;
    if (Time::GameTime() <= nextFireTime) {
        bursting = false;
        co_return;
    }
    // A burst that runs dry goes on counting and kicking without firing.
    for (int counted = 0; counted < shotsPerBurst;) {
        // With 3 shots and a `burstTime` of 0.1, rounds leave at 0, 0.1 and 0.2 s. The loop ends
        // at 0.3 s, since the last shot is followed by a wait as well.
        bursting = true;
        ++counted;
        // FireOneShot subtracts without looking at the count, so this test keeps a magazine that
        // ends mid-burst from going below zero.
        if (bulletsLeft > 0)
            FireOneShot();
        Kick();
        if (shellsEnabled)
            StartRoutine(EjectShell());
        co_await WaitSeconds{burstTime};
    }
    // The clock is read again after the waits, so the pause of `fireRate` runs from the end of the
    // burst and not from its first shot.
    nextFireTime = Time::GameTime() + fireRate;
    bursting = false;
}

void ScriptWeapon::FireOneShot() {
    // A weapon without a template or a muzzle launches nothing, yet the rest of the shot goes on:
    // the round is spent, the noise reported and the animation played.
    if (bulletTemplate && bulletPosition) {
        GameObject* round = world().Instantiate(bulletTemplate.Get(), bulletPosition->transform.position(),
                                                bulletPosition->transform.rotation());
        if (round) {
            // Scales the spread with the bullet's speed: a spread of 3 at speed 250 gives 3 / 1.5
            // * 2.5 = 5.
            const float s = spread / 1.5f * (bulletSpeed / 100.0f);
            setUpValues.clear();
            // The message carries bare numbers, so their place in the list is all that tells them
            // apart. The order and length for each bullet type must match what the round's SetUp
            // reads: four values, eight, or two for a rocket, which gets no force or spread.
            switch (bullet) {
            case BulletTypeGun::simpleBullet:
            case BulletTypeGun::Arrow:
                setUpValues.insert(setUpValues.end(), {damage, static_cast<float>(force), s, bulletSpeed});
                break;
            case BulletTypeGun::advancedBullet:
                setUpValues.insert(setUpValues.end(),
                                   {damage, static_cast<float>(force), maxPenetration, bulletGravity, s,
                                    bulletSpeed, StartPenetrationRange, EndPenetrationRange});
                break;
            case BulletTypeGun::Rocket:
                setUpValues.insert(setUpValues.end(), {damage, bulletSpeed});
                break;
            }
            Send(msg::SetUp, *round, MessageArg(setUpValues));
        }
    }
    if (typeOfAmmo != AmmoTypeGun::Shotgun)
        bulletsLeft -= 1;
    // ShotFrameEffects compares this with the current frame, so several pellets in one frame share
    // a single flash and puff of smoke.
    m_LastFrameShot = Time::FrameCount();
    // The soldiers hear every shot at the shooter.
    AgentsSystem::ReportNoise(world(), transform().position(), 1.0f);
    if (weaponAnimationScript) {
        if (typeOfFireMode == FireModeGun::Auto)
            weaponAnimationScript->PlayFireAnimAuto();
        else
            weaponAnimationScript->PlayFireAnimSemi();
    }
    SpreadGrowth();
}

Routine ScriptWeapon::OutOfAmmo() {
    if (reloading || playing || inRun || autoReload || knifeOrGrenade)
        co_return;
    // Held for 0.2 s, this limits the click to about five a second while the trigger stays down on
    // an empty weapon.
    playing = true;
    if (weaponAnimationScript)
        weaponAnimationScript->PlayOutOfAmmo();
    co_await WaitSeconds{0.2};
    playing = false;
}

Routine ScriptWeapon::EjectShell() {
    co_await WaitSeconds{timeBeforeEjection};
    // The port is read after the wait, so the shell appears where the weapon is by then.
    if (shellEjectPosition) {
        const Transform& port = shellEjectPosition->transform;
        // An animated shell is made a child of the port and moves with the weapon; a rigid one is
        // left free in the world and thrown to the side.
        if (animatedShell) {
            if (shellAnim)
                world().Instantiate(shellAnim.Get(), port.position(), port.rotation(),
                                    shellEjectPosition.Get());
        } else if (shellRigid) {
            if (GameObject* shell = world().Instantiate(shellRigid.Get(), port.position(), port.rotation())) {
                // The port sits inside the player's capsule: the shell must not be thrown out of it.
                if (playerController && playerController->controller)
                    if (Ref<Collider> shellCollider = shell->GetComponent<Collider>())
                        Physics::IgnoreCollision(*shellCollider, *playerController->controller);
                if (Ref<Rigidbody> body = shell->GetComponent<Rigidbody>())
                    body->AddForce(transform().right() * EngineRandom().Range(200.0f, 400.0f));
            }
        }
    }
    if (playAudioEffect && weaponAnimationScript)
        weaponAnimationScript->PlayAudioEject();
}

// ---- ammunition ----

void ScriptWeapon::StartReload() {
    // The routine itself ends at once in these states; not starting it then spares a coroutine a
    // frame while an empty weapon with no reserve waits.
    if (inRun || reloading || knifeOrGrenade || numberOfClips < 1 || bulletsLeft == bulletsPerClip)
        return;
    StartRoutine(Reload(), "Reload");
}

// Holds `reloading` from the first step until EnableFunctionality clears it, which keeps EmptyGate
// shut throughout. The meaning of `numberOfClips` depends on the type: magazines for byClip,
// single rounds for the other two.
Routine ScriptWeapon::Reload() {
    if (inRun || reloading || knifeOrGrenade)
        co_return;
    if (numberOfClips < 1 || bulletsLeft == bulletsPerClip)
        co_return;
    reloading = true;
    StartRoutine(DisableFunctionality(kReloadHands, 0.0f));
    switch (typeOfAmmo) {
    case AmmoTypeGun::byClip:
        if (weaponAnimationScript)
            weaponAnimationScript->ReloadWeapon();
        co_await WaitSeconds{reloadTime};
        // The rounds still in the old magazine go with it.
        bulletsLeft = bulletsPerClip;
        // With 12 of 30 rounds left and 3 magazines, the result is 30 rounds and 2 magazines; the
        // 12 are gone.
        numberOfClips -= 1;
        StartRoutine(EnableFunctionality(kReloadHands));
        break;
    case AmmoTypeGun::byBullet: {
        if (weaponAnimationScript)
            weaponAnimationScript->ReloadWeapon();
        co_await WaitSeconds{reloadTime};
        // Top up from the reserve as it is now: the reserve may have grown or shrunk during the
        // wait (a purchase, the console). The magazine never holds more than it can, and rounds
        // are only moved, never made or lost.
        const int64_t total = static_cast<int64_t>(numberOfClips) + bulletsLeft;
        // With a magazine of 30, 12 rounds left and 50 in reserve, the total of 62 splits into 30
        // and 32; with 10 in reserve, the total of 22 all goes into the weapon. The sum is 64 bits
        // wide so that a huge reserve cannot overflow it. A negative total gives an empty magazine
        // and stays in the reserve.
        const int64_t inWeapon = std::clamp<int64_t>(total, 0, bulletsPerClip);
        bulletsLeft = static_cast<int>(inWeapon);
        numberOfClips = static_cast<int>(std::clamp<int64_t>(total - inWeapon, INT32_MIN, INT32_MAX));
        StartRoutine(EnableFunctionality(kReloadHands));
        break;
    }
    case AmmoTypeGun::Shotgun:
        if (weaponAnimationScript)
            weaponAnimationScript->ReloadStart();
        co_await WaitSeconds{0.8};
        // One shell per turn. Going from 5 to 8 with 10 in reserve takes 0.8 s to begin, three
        // turns of 0.9 s and 0.9 s to finish, 4.4 s in all, and leaves 7.
        for (;;) {
            // A press ends the loading only in the frame in which this check runs.
            if (numberOfClips < 1 || bulletsLeft == bulletsPerClip || Input::GetButtonDown(kFire1)) {
                if (weaponAnimationScript)
                    StartRoutine(weaponAnimationScript->ReloadStop());
                co_await WaitSeconds{0.9};
                StartRoutine(EnableFunctionality(kReloadHands));
                break;
            }
            if (weaponAnimationScript)
                weaponAnimationScript->InsertBullet();
            co_await WaitSeconds{0.9};
            // The shell is moved only after its wait, so a reload ended halfway through an
            // insertion changes neither count.
            numberOfClips -= 1;
            bulletsLeft += 1;
        }
        break;
    }
}

// ---- hands ----

Routine ScriptWeapon::DisableFunctionality(int reason, float waitTime) {
    if (reason == kHandsLent) {
        // Set before the wait, so OnUpdate blocks firing, aiming and switching while the weapon is
        // still being lowered.
        knifeOrGrenade = true;
        ResetFieldsOfView();
        if (weaponAnimationScript)
            weaponAnimationScript->QuickPutDownWeapon();
        // The time the lowering animation stays visible before the model is hidden: 0 on a ladder,
        // 0.3 s for the knife and the grenade.
        co_await WaitSeconds{waitTime};
        if (weaponAnimationScript)
            weaponAnimationScript->ReturnReloading();
        ShowRenderers(false);
    } else if (reason == kReloadHands) {
        show = false; // the scope overlay goes off for the reload
    }
}

// Ends a reload early and does nothing when none is running. The routine is stopped before the
// hands are given back, so it cannot go on moving rounds afterwards.
void ScriptWeapon::GiveUpReload(bool resetShotgun) {
    if (!reloading)
        return;
    StopReload();
    if (weaponAnimationScript) {
        // A sprint clears a shotgun's whole shell sequence; everything else goes back to idle.
        if (resetShotgun && typeOfAmmo == AmmoTypeGun::Shotgun)
            weaponAnimationScript->ResetReloading();
        else
            weaponAnimationScript->ReturnReloading();
    }
    StartRoutine(EnableFunctionality(kReloadHands));
}

void ScriptWeapon::LendHands(float waitTime) {
    // The reload's hands come back first, then go to the new user.
    GiveUpReload(false);
    StartRoutine(DisableFunctionality(kHandsLent, waitTime));
}

Routine ScriptWeapon::EnableFunctionality(int reason) {
    // On a ladder the hands stay lent even if a knife or grenade routine now wants to return them;
    // OnUpdate asks again when the ladder state says the player is back on the ground.
    if (playerController && playerController->onLadder)
        co_return;
    if (reason == kHandsLent) {
        ShowRenderers(true);
        if (weaponAnimationScript)
            weaponAnimationScript->DrawWeapon();
        reloading = false;
        show = false;
        // `knifeOrGrenade` stays set through the draw animation, so the gun cannot fire until it
        // is fully up.
        co_await WaitSeconds{drawAnimTime};
        knifeOrGrenade = false;
    } else if (reason == kReloadHands) {
        reloading = false;
    }
}

Routine ScriptWeapon::FastKnife() {
    // Hides the gun at once, where the call below would do so only after 0.3 s.
    ShowRenderers(false);
    StartRoutine(DisableFunctionality(kHandsLent, 0.3f));
    if (mainCamera)
        Send(msg::KnifeAttack, *mainCamera);
    // Must stay longer than the 0.3 s given to DisableFunctionality above, whose last step hides
    // the renderers; a shorter wait would let that step hide the gun just drawn again. The gun can
    // be used 0.4 s plus `drawAnimTime` after the key.
    co_await WaitSeconds{0.4};
    StartRoutine(EnableFunctionality(kHandsLent));
}

Routine ScriptWeapon::EventGrenadeThrow(int status) {
    if (!explosivesScript)
        co_return;
    // Status 1 lends the hands and pulls; status 2 throws and returns the hands a second later.
    // Between the two the hands stay lent for as long as the key is held. OnUpdate may ask for the
    // throw in several frames, and the `throwing` test turns away the repeats.
    if (status == 1) {
        LendHands(0.3f);
        StartRoutine(explosivesScript->Pull(1));
    } else if (status == 2 && !explosivesScript->throwing) {
        StartRoutine(explosivesScript->Throw(2));
        co_await WaitSeconds{1.0};
        StartRoutine(EnableFunctionality(kHandsLent));
    }
}

void ScriptWeapon::Running() {
    // Set before the reload is given up, so StartReload already refuses a new one.
    inRun = true;
    GiveUpReload(true);
}

void ScriptWeapon::FireMode() {
    typeOfFireMode = typeOfFireMode == FireModeGun::Auto ? FireModeGun::BurstAuto : FireModeGun::Auto;
}

// ---- draw and put away ----

void ScriptWeapon::SelectWeapon() {
    if (crosshair) {
        // The crosshair is shared by the player's guns, so each gun sets its visibility on draw;
        // the type is left as it was when this gun shows none.
        crosshair->showCrosshair = enableCrosshair;
        if (enableCrosshair)
            crosshair->crosshairType = crosshairType;
    }
    ShowRenderers(true);
    if (weaponAnimationScript)
        weaponAnimationScript->DrawWeapon();
    // Clears what a reload cut short by putting the gun away may have left behind; otherwise
    // EmptyGate would go on refusing to fire.
    reloading = false;
    show = false;
    StartRoutine(DrawTime());
    if (pw)
        pw->switching = false;
}

Routine ScriptWeapon::DrawTime() {
    const double start = Time::GameTime();
    while (Time::GameTime() - start < drawAnimTime) {
        // Written again each frame, because a weapon selected while still active has OnUpdate
        // setting the same flags to true.
        if (pw)
            pw->canSwitch = false;
        canAim = false;
        canFire = false;
        co_await WaitFrame{};
    }
    if (playerController)
        playerController->canRun = true;
    canFire = true;
    if (pw)
        pw->canSwitch = true;
    // From here OnUpdate runs and takes over the flags set around this line.
    gunActive = true;
    canAim = true;
}

// The slow way to put the gun away: the animation plays for 0.5 s before the model is hidden,
// while control is taken away at once. QuickDeselectWeapon hides the model immediately, plays no
// animation and also stops a reload.
Routine ScriptWeapon::DeselectWeapon() {
    if (pw)
        pw->canSwitch = false;
    // With this off, OnUpdate no longer sets `canSwitch` and `canRun` back to true while the gun
    // goes down.
    gunActive = false;
    canAim = false;
    aiming = false;
    ResetFieldsOfView();
    if (weaponAnimationScript)
        weaponAnimationScript->PutDownWeapon();
    if (playerController)
        playerController->canRun = false;
    co_await WaitSeconds{0.5};
    ShowRenderers(false);
}

void ScriptWeapon::QuickDeselectWeapon() {
    ShowRenderers(false);
    if (reloading)
        StopReload();
    if (pw)
        pw->canSwitch = false;
    gunActive = false;
    canAim = false;
    aiming = false;
    ResetFieldsOfView();
    if (playerController)
        playerController->canRun = false;
}

// Sets both cameras in one step, without easing, so a gun lowered while zoomed in does not leave
// the view narrowed.
void ScriptWeapon::ResetFieldsOfView() {
    SetFov(mainCamera, kMainFov);
    SetFov(weaponCamera, kWeaponFov);
}

void ScriptWeapon::ShowRenderers(bool on) {
    // The flash keeps its own visibility: it is shown on shot frames only.
    gameObject().ForEachInSubtree([on](GameObject& o) {
        // Leaving here skips this one object; the walk goes on with the rest.
        if (o.name == "MuzzleFlash")
            return;
        for (Component* c : o.components())
            if (dynamic_cast<MeshRenderer*>(c) || dynamic_cast<LineRenderer*>(c))
                c->SetEnabled(on);
    });
}

// ---- after every frame ----

void ScriptWeapon::ShotFrameEffects() {
    // A shot in frame 500 lights the flash in 500, and frame 501 puts it out. The shot has to be
    // noted before this runs in the same frame, or the comparison misses it.
    if (m_LastFrameShot == Time::FrameCount()) {
        if (muzzleFlashEnabled) {
            if (muzzleFlash) {
                const int roll = EngineRandom().Range(-10, 10); // a whole number from -10 to 9
                muzzleFlash->transform.SetLocalRotation(AngleAxis(static_cast<float>(roll), {0, 0, 1}));
            }
            if (muzzleFlashRenderer)
                muzzleFlashRenderer->SetEnabled(true);
        }
        if (muzzleLightEnabled && muzzleLight)
            muzzleLight->SetEnabled(true);
        if (smokeEnabled && smoke && smokePosition)
            world().Instantiate(smoke.Get(), smokePosition->transform.position(),
                                smokePosition->transform.rotation());
    } else {
        if (muzzleFlashEnabled && muzzleFlashRenderer)
            muzzleFlashRenderer->SetEnabled(false);
        if (muzzleLightEnabled && muzzleLight)
            muzzleLight->SetEnabled(false);
    }
}

// ---- registration ----

void ScriptWeapon::Reflect(TypeBuilder<ScriptWeapon>& t) {
    DZ_FIELDS(t, typeOfFireMode, Zoom, typeOfAmmo, typeOfKickBack, canFire, autoReload, aimDownSights,
              muzzleFlashEnabled, muzzleFlash, muzzleFlashRenderer, muzzleLightEnabled, muzzleLight,
              smokeEnabled, smokePosition, smoke, animatedShell, shellsEnabled, shellEjectPosition, shellAnim,
              shellRigid, timeBeforeEjection, playAudioEffect, mainCamera, weaponCamera, player, drawAnimTime,
              inRun, SGpelletsPerShot, shotsPerBurst, burstTime, bursting, maxPenetration, damage,
              bulletSpeed, fireRate, force, bulletsPerClip, numberOfClips, reloadTime, bulletsLeft, gunActive,
              reloading, m_LastFrameShot, nextFireTime, playing, kickBackAmountY, kickBackAmountX, kickAmount,
              kickOffset, returnSpeed, kickGO, kbamount, minOffset, maxoffset, kbtime, baseSpread,
              hipMaxSpread, aimMaxSpread, spread, spreadIncrease, spreadDecrease, scopeFOV, show,
              scopeTexture, zoomInSpeed, zoomOutSpeed, aiming, hipPosition, aimPosition, aimInSpeed,
              aimOutSpeed, curVect, canAim, laserEnabled, laserGO, laserHitPoint, enableCrosshair,
              updateCrosshair, multiplier, crosshairType, playerController, weaponAnimationScript,
              explosivesScript, crosshair, pw, bulletTemplate, bulletPosition, bulletGravity, scopeTexTime,
              knifeOrGrenade, charMoves, bullet, StartPenetrationRange, EndPenetrationRange);
    t.InternalRef(&ScriptWeapon::hud);
    t.InternalRef(&ScriptWeapon::scopeRoot);
    // Operations other parts (and scenarios) call by name.
    t.Message("SelectWeapon", &ScriptWeapon::SelectWeapon);
    t.Message("DeselectWeapon", &ScriptWeapon::DeselectWeapon);
    t.Message("QuickDeselectWeapon", &ScriptWeapon::QuickDeselectWeapon);
    t.Message("HideWeapon", &ScriptWeapon::HideWeapon);
    t.Message("Running", &ScriptWeapon::Running);
    t.Message("StopRunning", &ScriptWeapon::StopRunning);
    t.Message("FireMode", &ScriptWeapon::FireMode);
}

// A mode added to the enum also needs a case in OnUpdate's switch; without one the trigger does
// nothing.
DZ_REGISTER_ENUM(FireModeGun, {"NoWeapon", 0}, {"Semi", 1}, {"Auto", 2}, {"BurstSemi", 3}, {"BurstAuto", 4},
                 {"Shotgun", 5}, {"Launcher", 6})
DZ_REGISTER_ENUM(AmmoTypeGun, {"byClip", 0}, {"byBullet", 1}, {"Shotgun", 2})
DZ_REGISTER_ENUM(BulletTypeGun, {"simpleBullet", 0}, {"advancedBullet", 1}, {"Arrow", 2}, {"Rocket", 3})
DZ_REGISTER_ENUM(ZoomingGun, {"None", 0}, {"Simple", 1}, {"Scope", 2})
DZ_REGISTER_ENUM(KickBackTypeGun, {"None", 0}, {"KB_Auto", 1}, {"KB_Semi", 2}, {"KB_ADW", 3})
DZ_REGISTER_COMPONENT(ScriptWeapon)

} // namespace dz
