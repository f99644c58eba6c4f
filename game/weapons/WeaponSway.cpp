/*
 * Eases a holder's local rotation, and in two of the four components its local position, toward
 * targets worked out afresh from the input axes. The easing starts from the transform's current
 * pose, so the transform itself carries the state from frame to frame. The two trailing components
 * need OnStart to store the rest position before their first update.
 */
#include "game/weapons/WeaponSway.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Rotation.h"
#include "game/player/MouseLook.h"

#include <algorithm>

namespace dz {
namespace {

const InputId kMouseX("Mouse X");
const InputId kMouseY("Mouse Y");
const InputId kHorizontal("Horizontal");
const InputId kAim("Fire2");

void TurnToward(Transform& t, glm::vec3 euler, float factor) {
    t.SetLocalRotation(Slerp(t.localRotation(), EulerToQuat(euler), factor));
}

} // namespace

void TiltWeapon2New::OnUpdate() {
    if (!ScreenLock::lockCursor())
        return;
    const float factor = Time::DeltaTime() * smooth;
    const float a = on ? -(Input::GetAxis(kMouseX) * tiltAngle) : 0.0f;
    // Two partial turns run in one frame, the pitch starting from what the yaw and roll left.
    // While `on` is false both targets are zero, so the two calls together ease back to rest.
    TurnToward(transform(), {0.0f, a, a}, factor);
    const float b = on ? Input::GetAxis(kMouseY) * tiltAngle : 0.0f;
    TurnToward(transform(), {b, 0.0f, 0.0f}, factor);
}

void TiltWeaponSidewaysNew::OnUpdate() {
    const float factor = Time::DeltaTime() * smooth;
    if (Input::GetButton(kAim))
        TurnToward(transform(), glm::vec3(0.0f), factor);
    else
        TurnToward(transform(), {0.0f, 0.0f, -Input::GetAxis(kHorizontal) * tiltAngle}, factor);
}

void WeaponOnDelay::OnStart() {
    def = transform().localPosition();
}

void WeaponOnDelay::OnUpdate() {
    if (!ScreenLock::lockCursor())
        return;
    const float dt = Time::DeltaTime();
    // Amount and limit are equal, so input beyond ±1 gives the full trail: at the hip a Mouse X of
    // 3 yields -0.15, clamped to -0.05.
    amount = maxAmount = Input::GetButton(kAim) ? 0.02f : 0.05f;
    const float x = std::clamp(-Input::GetAxis(kMouseX) * amount, -maxAmount, maxAmount);
    const float y = std::clamp(-Input::GetAxis(kMouseY) * amount, -maxAmount, maxAmount);
    // The target is built from `def`, not from the current position, so offsets never add up. The
    // clamped share keeps a long frame from overshooting.
    transform().SetLocalPosition(
        Lerp(transform().localPosition(), def + glm::vec3(x, y, 0.0f), std::clamp(dt * smooth, 0.0f, 1.0f)));
    // With the default angles a Mouse X of 3 gives 12, limited to 10, then halved to 5 degrees.
    const float e = on ? 0.5f * std::clamp(Input::GetAxis(kMouseX) * tiltAngle, -maxAngle, maxAngle) : 0.0f;
    TurnToward(transform(), {0.0f, e, 0.0f}, dt * smooth * 0.5f);
}

void WeaponOnDelay2::OnStart() {
    def = transform().localPosition();
}

void WeaponOnDelay2::OnUpdate() {
    if (!ScreenLock::lockCursor())
        return;
    const float dt = Time::DeltaTime();
    // std::clamp needs its low bound no higher than its high one, so the scene's `maxAmount` must
    // not be negative.
    const float x = std::clamp(-Input::GetAxis(kMouseX) * amount * dt, -maxAmount, maxAmount);
    const float y = std::clamp(-Input::GetAxis(kMouseY) * amount * dt, -maxAmount, maxAmount);
    transform().SetLocalPosition(
        Lerp(transform().localPosition(), def + glm::vec3(x, y, 0.0f), std::clamp(dt * smooth, 0.0f, 1.0f)));
    const float e = on ? Input::GetAxis(kMouseX) * tiltAngle * 0.5f : 0.0f;
    TurnToward(transform(), {0.0f, e, 0.0f}, dt * smooth);
}

void TiltWeapon2New::Reflect(TypeBuilder<TiltWeapon2New>& t) {
    DZ_FIELDS(t, smooth, tiltAngle, on);
}
void TiltWeaponSidewaysNew::Reflect(TypeBuilder<TiltWeaponSidewaysNew>& t) {
    DZ_FIELDS(t, smooth, tiltAngle);
}
void WeaponOnDelay::Reflect(TypeBuilder<WeaponOnDelay>& t) {
    DZ_FIELDS(t, amount, maxAmount, smooth, def, tiltAngle, maxAngle, on);
}
void WeaponOnDelay2::Reflect(TypeBuilder<WeaponOnDelay2>& t) {
    DZ_FIELDS(t, amount, maxAmount, smooth, def, tiltAngle, on);
}

DZ_REGISTER_COMPONENT(TiltWeapon2New)
DZ_REGISTER_COMPONENT(TiltWeaponSidewaysNew)
DZ_REGISTER_COMPONENT(WeaponOnDelay)
DZ_REGISTER_COMPONENT(WeaponOnDelay2)

} // namespace dz
