// The aiming half of ScriptWeapon: the scope overlay, the crosshair spread, zoom, recoil and its
// return, sliding between the hip and the sights, spread growth and decay, and the laser.

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/render/EffectComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UIGraphics.h"
#include "game/player/MouseLook.h"
#include "game/player/PlayerController.h"
#include "game/weapons/DynamicCrosshairNew.h"
#include "game/weapons/ScriptWeapon.h"

#include <algorithm>

namespace dz {

namespace {

const InputId kFire2("Fire2");

// Null when the object is unset or carries no camera. Callers test the main and the weapon camera
// separately, so either may be absent.
Camera* CameraOf(const Ref<GameObject>& o) {
    return o ? o->GetComponent<Camera>().Get() : nullptr;
}

MouseLookNew* LookOf(const Ref<GameObject>& o) {
    return o ? o->GetComponent<MouseLookNew>().Get() : nullptr;
}

// Slides `at` toward `target` along `slide` so that the whole slide takes `seconds`; never past.
glm::vec3 SlideToward(const glm::vec3& at, const glm::vec3& target, const glm::vec3& slide, float seconds,
                      float dt) {
    // The speed is constant: the length of the whole slide over its duration, not of what remains.
    // A slide of 0.3 units in 0.12 s at dt 0.02 gives steps of 0.05, so six frames. `seconds` must
    // be above zero.
    const float step = glm::length(slide) / seconds * dt;
    if (step > glm::distance(at, target))
        return target;
    return at + slide / seconds * dt;
}

} // namespace

void ScriptWeapon::ScopeOverlay() {
    if (Zoom != ZoomingGun::Scope || !scopeRoot)
        return;
    // `show` alone also drives the zoom, so a scope without a picture still zooms while its
    // overlay stays down.
    const bool up = !scopeTexture.empty() && show;
    // The picture is changed only while the root is inactive, just before it is switched on, so
    // the overlay doesn't appear with another scope's picture.
    if (up && scopeRoot->activeSelf() == false)
        if (Ref<UIImage> image = scopeRoot->GetComponentInChildren<UIImage>(true);
            image && image->texture != scopeTexture)
            image->texture = scopeTexture;
    if (scopeRoot->activeSelf() != up)
        scopeRoot->SetActive(up);
}

// Moves charMoves between a standing and a moving level at 200 a second and adds the weapon's own
// spread. With the default limits, 40.2 and 10.01, and dt 0.02 the step is 4: moving climbs 0, 4,
// ... 40, 44, and standing falls 44, ... 12, 8. The limits are tested before the step, so a value
// may pass them by one step.
void ScriptWeapon::CrosshairSpread() {
    if (!enableCrosshair || !updateCrosshair)
        return;
    // Without a controller the speed stays 0, which counts as standing.
    float v = 0.0f;
    if (playerController && playerController->controller)
        v = glm::length(playerController->controller->velocity());
    const float dt = Time::DeltaTime();
    if (v > 3.0f) {
        if (charMoves < hipMaxSpread + 40.0f)
            charMoves += 200.0f * dt;
    } else if (charMoves > baseSpread + 10.0f) {
        charMoves -= 200.0f * dt;
    }
    // While aiming, the crosshair keeps its last spread, though charMoves goes on following the
    // movement.
    if (!aiming && crosshair)
        crosshair->spread = charMoves + spread * multiplier;
}

// The zoom is worked out before the aim input, so a change of `aiming` or `show` made below
// reaches the fields of view on the next frame. Zoom and recoil return also serve weapons that
// have no sights.
void ScriptWeapon::ZoomRecoilAim() {
    const float dt = Time::DeltaTime();
    // Zoom: the scope zooms while its overlay is up, a simple sight while aimed.
    if (Zoom != ZoomingGun::None) {
        const bool zoomIn = Zoom == ZoomingGun::Scope ? show : aiming;
        Camera* main = CameraOf(mainCamera);
        Camera* weapon = CameraOf(weaponCamera);
        const float fov = static_cast<float>(scopeFOV);
        if (zoomIn) {
            // The rate is scopeFOV / zoomInSpeed degrees a second. With 10 and 0.1 that is 100, so
            // the main camera goes from 60 to 10 in 0.5 s and the weapon camera from 45 to 10 in
            // 0.35 s.
            const float step = dt * fov / zoomInSpeed;
            if (main)
                main->fieldOfView = std::max(main->fieldOfView - step, fov);
            if (weapon)
                weapon->fieldOfView = std::max(weapon->fieldOfView - step, fov);
        } else {
            // Zooming out uses the resting field of view as numerator, so it is much faster: 60 /
            // 0.1 is 600 degrees a second, and 50 degrees are regained in about 0.08 s.
            if (main)
                main->fieldOfView = std::min(main->fieldOfView + dt * kMainFov / zoomOutSpeed, kMainFov);
            if (weapon)
                weapon->fieldOfView =
                    std::min(weapon->fieldOfView + dt * kWeaponFov / zoomOutSpeed, kWeaponFov);
        }
    }

    // Recoil return.
    const glm::quat rest(1, 0, 0, 0);
    // Each frame removes a share of the remaining tilt, so the return is quick at first and then
    // eases out: at returnSpeed 2 and dt 0.02 the share is 4%.
    if (kickGO)
        kickGO->transform.SetLocalRotation(Slerp(kickGO->transform.localRotation(), rest, dt * returnSpeed));
    // This undoes the jitter SpreadGrowth puts on the weapon itself, at a fixed rate that
    // returnSpeed doesn't alter.
    transform().SetLocalRotation(Slerp(transform().localRotation(), rest, dt * 3.0f));

    if (!aimDownSights)
        return;
    const glm::vec3 at = transform().localPosition();
    // Clearing canAim has the same effect as releasing the button: the else branch brings the
    // weapon back to the hip.
    if (Input::GetButton(kFire2) && canAim) {
        if (!aiming) {
            aiming = true;
            // The slide is measured from where the weapon is now, so turning back halfway still
            // takes the full aimInSpeed, only at a lower speed.
            curVect = aimPosition - at;
            // The overlay is due when the slide into the sights ends.
            scopeTexTime = static_cast<float>(Time::GameTime()) + aimInSpeed;
        }
        if (at != aimPosition)
            transform().SetLocalPosition(SlideToward(at, aimPosition, curVect, aimInSpeed, dt));
        // The `!show` test makes this happen once per aim. The model is hidden in the same step
        // that raises the overlay, so it doesn't stand behind the scope picture.
        if (Time::GameTime() >= scopeTexTime && !show && Zoom == ZoomingGun::Scope) {
            ShowRenderers(false);
            show = true; // the overlay comes up and the zoom starts
        }
        if (crosshair)
            crosshair->showCrosshair = false;
    } else {
        // Runs once, on the first frame out of the sights. It brings back the renderers the scope
        // hid, and clearing `show` both lowers the overlay and starts the zoom out.
        if (aiming) {
            aiming = false;
            curVect = hipPosition - at;
            ShowRenderers(true);
            if (Zoom == ZoomingGun::Scope)
                show = false;
        }
        // This runs on every frame out of the sights. While curVect is zero the weapon stays where
        // it is, and on arrival SlideToward returns hipPosition exactly.
        transform().SetLocalPosition(SlideToward(at, hipPosition, curVect, aimOutSpeed, dt));
        if (enableCrosshair && crosshair)
            crosshair->showCrosshair = true;
    }
}

// Adds one round's spread and, at the hip only, shakes the weapon. With the defaults a round takes
// 0.01 to 0.31, which SpreadDecay then cuts to 0.2.
void ScriptWeapon::SpreadGrowth() {
    if (!aiming) {
        // The ceiling is tested before adding, so one round may pass it until the frame's decay.
        if (spread < hipMaxSpread)
            spread += spreadIncrease;
        // A random turn of up to 30 degrees an axis is only the target. The slerp weight is the
        // frame time, so at dt 0.02 the weapon goes 2% of the way.
        const glm::vec3 p = EngineRandom().InsideUnitSphere();
        transform().SetLocalRotation(
            Slerp(transform().localRotation(), EulerToQuat(p * 30.0f), Time::DeltaTime()));
    } else if (spread < aimMaxSpread) {
        spread += spreadIncrease;
    }
}

void ScriptWeapon::SpreadDecay() {
    // Aiming swaps both limits at once, so a hip spread of 0.2 drops to 0.05 on the first call
    // made while aiming.
    const float floor = aiming ? 0.01f : baseSpread;
    const float ceiling = aiming ? aimMaxSpread : hipMaxSpread;
    spread = std::max(std::min(spread, ceiling), floor);
    // The subtraction follows the clamp, so it can end slightly under the floor; the next call
    // lifts it back.
    if (spread > floor)
        spread -= spreadDecrease * Time::DeltaTime();
}

void ScriptWeapon::Kick() {
    switch (typeOfKickBack) {
    case KickBackTypeGun::KB_Auto: {
        const float k = EngineRandom().Range(0.05f, 0.1f);
        const float y = EngineRandom().Range(0.0f, kickBackAmountY);
        // Both cameras get the same pitch and duration, so the world view and the view model kick
        // together. The yaw goes to the player root instead.
        for (MouseLookNew* look : {LookOf(mainCamera), LookOf(weaponCamera)})
            if (look) {
                look->offsetY = y;
                look->kickTime = k;
            }
        const float x = EngineRandom().Range(-kickBackAmountX, kickBackAmountX);
        if (MouseLookNew* look = LookOf(player)) {
            look->offsetX = x;
            look->kickTime = k;
        }
        break;
    }
    case KickBackTypeGun::KB_Semi:
        if (kickGO) {
            // The tilt is applied at once and starts from the current angles, so quick shots add
            // up until the recoil return wears them off. A negative x tilts upward.
            const glm::vec3 e = kickGO->transform.localEulerAngles();
            const float side = EngineRandom().Range(-kickOffset, kickOffset);
            kickGO->transform.SetLocalRotation(EulerToQuat({e.x - kickAmount, e.y + side, e.z}));
        }
        break;
    case KickBackTypeGun::KB_ADW:
        // Here the tilt is spread over kbtime by a routine instead of being set in one frame.
        if (kickGO)
            StartRoutine(
                Kick3(kickGO, {-kbamount, EngineRandom().Range(minOffset, maxoffset), 0.0f}, kbtime));
        break;
    case KickBackTypeGun::None:
        break;
    }
}

// Turns the object from its present rotation to that rotation times the kick. Each pass writes a
// pose between the two fixed ends rather than an increment, so the recoil return doesn't shift the
// path while it runs.
Routine ScriptWeapon::Kick3(Ref<GameObject> goTransform, glm::vec3 kbDirection, float time) {
    if (!goTransform)
        co_return;
    const glm::quat start = goTransform->transform.localRotation();
    const glm::quat end = start * EulerToQuat(kbDirection);
    const float rate = 1.0f / time;
    float t = 0.0f;
    for (;;) {
        // For a time of 0.1 s and dt 0.04, t goes 0.4, 0.8, 1.2; the last is clamped to 1, so the
        // kick ends exactly on `end`.
        t += Time::DeltaTime() * rate;
        // Tested again on each pass, since the object may have gone during the wait.
        if (!goTransform)
            co_return;
        goTransform->transform.SetLocalRotation(Slerp(start, end, std::min(t, 1.0f)));
        co_await WaitFrame{};
        if (t >= 1.0f)
            break;
    }
}

void ScriptWeapon::Laser() {
    if (!laserGO)
        return;
    Ref<LineRenderer> line = laserGO->GetComponent<LineRenderer>();
    const Transform& from = laserGO->transform;
    const glm::vec3 origin = from.position();
    const glm::vec3 forward = from.forward();
    if (line) {
        // In local space the beam lies on the z axis, so a hit distance can serve directly as the
        // z of its end, as long as laserGO isn't scaled.
        line->useWorldSpace = false;
        if (line->positionCount() != 2)
            line->SetPositionCount(2);
        line->startWidth = 0.01f;
        line->endWidth = 0.002f;
    }
    RaycastHit hit;
    if (Physics::Raycast(origin, forward, &hit, 50.0f, ~(1u << kWeaponLayer))) {
        if (line) {
            line->SetPosition(0, {0, 0, 0.6f});
            line->SetPosition(1, {0, 0, hit.distance});
        }
        if (laserHitPoint) {
            // The dot sits 0.1 short of the surface so it doesn't sink into it, and its up axis
            // follows the surface normal.
            laserHitPoint->transform.SetPosition(origin + forward * (hit.distance - 0.1f));
            laserHitPoint->transform.SetUp(hit.normal);
        }
    } else {
        // With nothing within 50 units, the beam is drawn out to 1000 and the dot is put 100
        // ahead, beyond the ray's reach.
        if (line)
            line->SetPosition(1, {0, 0, 1000.0f});
        if (laserHitPoint)
            laserHitPoint->transform.SetPosition(origin + forward * 100.0f);
    }
}

} // namespace dz
