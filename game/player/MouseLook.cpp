/*
 * Turns mouse movement into local rotations. Each update takes its rate and pitch limits from the
 * player's posture, adds input and recoil to the stored angles, clamps them and as a rule rebuilds
 * the rotation from the one saved at start, so rounding errors do not pile up. The first camera's
 * rotation then goes to the second cameras, and the recoil countdown or decay runs last, after the
 * offsets have been used. The simpler look component shares the clamping but knows no posture,
 * recoil or cameras, and it works only while the input layer reports the cursor locked.
 */
#include "game/player/MouseLook.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Interpolation.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "game/flow/HUDManager.h"
#include "game/player/PlayerController.h"

#include <algorithm>

namespace dz {

namespace {
const InputId kMouseX("Mouse X");
const InputId kMouseY("Mouse Y");
constexpr glm::vec3 kUp(0, 1, 0);
constexpr glm::vec3 kLeft(-1, 0, 0); // positive pitch about it looks up

// Contacts could otherwise spin the body and fight the rotation the look writes. An object without
// a body is left alone.
void FreezeBodyRotation(Component& c) {
    if (Ref<Rigidbody> body = c.GetComponent<Rigidbody>()) {
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    }
}
} // namespace

bool ScreenLock::lockCursor() {
    (void)Input::CursorLocked();
    return true;
}

void ScreenLock::SetLockCursor(bool) {}

// Only one turn is removed: 365 becomes 5, while 800 becomes 440 and is then cut to max. With
// limits of -360 and 360 this wrap lets yaw run on past a full circle instead of stopping there.
float MouseLookNew::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void MouseLookNew::OnStart() {
    FreezeBodyRotation(*this);
    if (!HUD)
        HUD = world().FindComponent<HUDManager>();
    // The angles are offsets from this pose, so it must be saved before the first update
    // overwrites the rotation.
    originalRotation = transform().localRotation();
}

void MouseLookNew::CopyToSecondCameras() {
    if (!FirstCamera)
        return;
    // The source is the first camera, not this object, so a copy that turns another object still
    // passes on the camera's own rotation.
    const glm::quat& q = FirstCamera->transform().localRotation();
    for (const Ref<Camera>& cam : SecondCamera)
        if (cam)
            cam->transform().SetLocalRotation(q);
}

void MouseLookNew::OnUpdate() {
    if (!ScreenLock::lockCursor())
        return;
    const float dt = Time::DeltaTime();
    const float timeScale = Time::TimeScale();
    // While paused the frame time is 0: recoil offsets are neither added nor faded, so a kick
    // taken just before the pause neither climbs the view nor is lost once play resumes.
    const bool paused = dt <= 0.0f;
    const float hudSensitivity = HUD ? HUD->sensitivity : HUDManager::kDefaultSensitivity;
    // Without a controller the look behaves as standing.
    const int state = controllerScript ? controllerScript->state : PlayerController::kStanding;
    if (state == PlayerController::kStanding || state == PlayerController::kCrouching) {
        // Recomputed every frame, which makes slow motion slow the look as well. A state outside
        // the three postures keeps the previous rate and limits.
        sensitivity = hudSensitivity * timeScale;
        minimumY = normalMinimumY;
        maximumY = normalMaximumY;
    } else if (state == PlayerController::kProne) {
        sensitivity = hudSensitivity * 0.5f * timeScale;
        minimumY = proneMinimumY;
        maximumY = proneMaximumY;
    }
    const float fov = FirstCamera ? FirstCamera->fieldOfView : 60.0f;
    const float kickX = paused ? 0.0f : offsetX;
    const float kickY = paused ? 0.0f : offsetY;
    Transform& t = transform();

    switch (axes) {
    case RotationAxes::MouseX: {
        // The field of view scales the input: with axis 1 and sensitivity 3, a view of 60 degrees
        // turns by 6 and a zoomed one of 20 by 2. The kick is added in plain degrees, unscaled.
        rotationX += kickX + Input::GetAxis(kMouseX) * sensitivity / 30.0f * fov;
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        t.SetLocalRotation(originalRotation * AngleAxis(rotationX, kUp));
        CopyToSecondCameras();
        break;
    }
    case RotationAxes::MouseY: {
        if (state == PlayerController::kProne && rotationY > proneMaximumY) {
            // Lay down while looking up too far: ease the view down into the prone range.
            t.SetLocalRotation(Slerp(t.localRotation(), EulerToQuat({-35.0f, 0.0f, 0.0f}), 5.0f * dt));
            // An upward pitch of 35 reads as 325 here, so this gives 35 and rotationY follows the
            // eased view. Normal input resumes once the value is back within the prone limit;
            // until then mouse and recoil are ignored.
            rotationY = 360.0f - t.eulerAngles().x;
        } else if (state == PlayerController::kProne && rotationY < proneMinimumY) {
            t.SetLocalRotation(Slerp(t.localRotation(), EulerToQuat({15.0f, 0.0f, 0.0f}), 4.0f * dt));
            rotationY = -t.eulerAngles().x;
        } else {
            // Dividing by 60 makes pitch half as fast as yaw for the same input.
            rotationY += kickY + Input::GetAxis(kMouseY) * sensitivity / 60.0f * fov;
            rotationY = ClampAngle(rotationY, minimumY, maximumY);
            t.SetLocalRotation(originalRotation * AngleAxis(rotationY, kLeft));
        }
        CopyToSecondCameras();
        break;
    }
    case RotationAxes::MouseXAndY: {
        rotationX += Input::GetAxis(kMouseX) * sensitivity / 30.0f * (fov + kickX);
        rotationY += Input::GetAxis(kMouseY) * sensitivity / 30.0f * (fov + kickY);
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        rotationY = ClampAngle(rotationY, minimumY, maximumY);
        // Yaw comes before pitch, so pitch acts about the already turned left axis and the two add
        // no roll to a level rest pose.
        t.SetLocalRotation(originalRotation * AngleAxis(rotationX, kUp) * AngleAxis(rotationY, kLeft));
        CopyToSecondCameras();
        break;
    }
    }

    if (paused)
        return;
    // Until the countdown drops below 0 the offsets keep their full size and push the view again
    // each frame. Afterwards they shrink by a factor per frame: at a frame time of 0.02 an offset
    // of 1 becomes about 0.44, then 0.2.
    if (kickTime < 0.0f) {
        // One critically damped smooth-damp step toward 0 with the offset as its own velocity.
        offsetY *= (3.0f + dt) / 6.8f;
        offsetX *= (3.0f + dt) / 6.8f;
    } else {
        kickTime -= dt;
    }
}

void MouseLookNew::Reflect(TypeBuilder<MouseLookNew>& t) {
    DZ_FIELDS(t, axes, sensitivity, minimumX, maximumX, minimumY, maximumY, normalMinimumY, normalMaximumY,
              proneMinimumY, proneMaximumY, rotationX, rotationY, offsetX, offsetY, kickTime, FirstCamera,
              SecondCamera, HUD, controllerScript, originalRotation);
}

void JSmouseLookNew::OnStart() {
    FreezeBodyRotation(*this);
    originalRotation = transform().localRotation();
}

void JSmouseLookNew::OnUpdate() {
    if (!Input::CursorLocked())
        return;
    Transform& t = transform();
    switch (axes) {
    case RotationAxes2::MouseX:
        t.Rotate(kUp, Input::GetAxis(kMouseX) * sensitivityX, true);
        break;
    case RotationAxes2::MouseY: {
        rotationY = std::clamp(rotationY + Input::GetAxis(kMouseY) * sensitivityY, minimumY, maximumY);
        // The sign is flipped because a positive x angle looks down. The current yaw is kept and
        // roll is cleared.
        t.SetLocalEulerAngles({-rotationY, t.localEulerAngles().y, 0.0f});
        break;
    }
    case RotationAxes2::MouseXandY:
        rotationX += Input::GetAxis(kMouseX) * sensitivityX;
        rotationY += Input::GetAxis(kMouseY) * sensitivityY;
        rotationX = ClampAngle(rotationX, minimumX, maximumX);
        rotationY = ClampAngle(rotationY, minimumY, maximumY);
        t.SetLocalRotation(originalRotation * AngleAxis(rotationX, kUp) * AngleAxis(rotationY, kLeft));
        break;
    }
}

void JSmouseLookNew::Reflect(TypeBuilder<JSmouseLookNew>& t) {
    DZ_FIELDS(t, axes, sensitivityX, sensitivityY, minimumX, maximumX, minimumY, maximumY, rotationX,
              rotationY, originalRotation);
}

// The numbers must match the enums in the header. MouseX is 1 in the first enum and 0 in the
// second, so a stored number cannot be carried from one to the other.
DZ_REGISTER_ENUM(RotationAxes, {"MouseXAndY", 0}, {"MouseX", 1}, {"MouseY", 2})
DZ_REGISTER_ENUM(RotationAxes2, {"MouseX", 0}, {"MouseY", 1}, {"MouseXandY", 2})
DZ_REGISTER_COMPONENT(MouseLookNew)
DZ_REGISTER_COMPONENT(JSmouseLookNew)

} // namespace dz
