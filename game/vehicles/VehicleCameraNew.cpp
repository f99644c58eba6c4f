/*
 * Keeps a camera in orbit around its target from two angles in degrees, x for yaw and y for pitch,
 * and a distance. OnLateUpdate first lets the mouse or the swing back change them, then limits
 * them, and last derives rotation and position from the results. Only the yaw's return is eased;
 * the position follows the target directly. Without a target the camera stays where it is.
 */
#include "game/vehicles/VehicleCameraNew.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Interpolation.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
const InputId kMouseX("Mouse X");
const InputId kMouseY("Mouse Y");
const InputId kWheel("Mouse ScrollWheel");

// Brings an angle into -180 up to but not including 180: 350 becomes 530, then 170, then -10. fmod
// keeps the sign of its input, so a negative remainder is lifted by a full turn first.
float Wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) {
        a += 360.0f;
    }
    return a - 180.0f;
}
} // namespace

void VehicleCameraNew::OnStart() {
    myTransform = &gameObject();
    const glm::vec3 e = transform().eulerAngles();
    // The names cross over: yaw is the turn about the y axis and pitch the turn about the x axis.
    x = e.y;
    y = e.x;
    if (Rigidbody* rb = GetComponent<Rigidbody>().Get()) {
        rb->SetFreezeRotation(true);
    }
}

void VehicleCameraNew::OnLateUpdate() {
    GameObject* t = target.Get();
    if (!t) {
        return;
    }
    // prevButtonRight is a latch, not a button state: releasing the right button turns the swing
    // back on, releasing the left turns it off.
    if (Input::GetMouseButtonUp(0)) {
        prevButtonRight = false;
    }
    if (Input::GetMouseButtonUp(1)) {
        prevButtonRight = true;
    }
    if (Input::GetMouseButton(2)) {
        x += Input::GetAxis(kMouseX) * xSpeed * 0.02f;
        y -= Input::GetAxis(kMouseY) * ySpeed * 0.02f;
    } else if (prevButtonRight) {
        // Angle interpolation toward the target's yaw.
        const float targetYaw = t->transform.eulerAngles().y;
        // At 60 frames per second this is 3 / 60 = 0.05 of the remaining angle; the clamp stops a
        // frame longer than a third of a second from overshooting.
        const float f = std::clamp(rotationDampening * Time::DeltaTime(), 0.0f, 1.0f);
        // Takes the short way round: from 350 to a target yaw of 10 the difference wraps from -340
        // to 20.
        x += Wrap180(targetYaw - x) * f;
    }
    // The step grows with the distance: at 8 with rate 1, a wheel value of 0.1 moves the camera in
    // to 7.2.
    distance -= Input::GetAxis(kWheel) * zoomRate * std::fabs(distance);
    distance = std::clamp(distance, minDistance, maxDistance);
    if (y < -360.0f) {
        y += 360.0f;
    }
    if (y > 360.0f) {
        y -= 360.0f;
    }
    y = std::clamp(y, yMinLimit, yMaxLimit);
    // Pitch is applied first and yaw about the world's up axis second, so the view never rolls.
    const glm::quat r = glm::angleAxis(glm::radians(x), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(y), glm::vec3(1, 0, 0));
    // With the default offsets, a target at the origin and no rotation, this gives (0, 2, -8).
    const glm::vec3 p = t->transform.position() + glm::vec3(0, targetHeight, 0) +
                        r * glm::vec3(1, 0, 0) * targetRight - r * glm::vec3(0, 0, 1) * (distance - distmod);
    transform().SetRotation(r);
    transform().SetPosition(p);
}

void VehicleCameraNew::Reflect(TypeBuilder<VehicleCameraNew>& t) {
    t.Field("target", &VehicleCameraNew::target);
    t.Field("myTransform", &VehicleCameraNew::myTransform);
    t.Field("targetHeight", &VehicleCameraNew::targetHeight);
    t.Field("targetRight", &VehicleCameraNew::targetRight);
    t.Field("distance", &VehicleCameraNew::distance);
    t.Field("prevButtonRight", &VehicleCameraNew::prevButtonRight);
    t.Field("maxDistance", &VehicleCameraNew::maxDistance);
    t.Field("minDistance", &VehicleCameraNew::minDistance);
    t.Field("xSpeed", &VehicleCameraNew::xSpeed);
    t.Field("ySpeed", &VehicleCameraNew::ySpeed);
    t.Field("yMinLimit", &VehicleCameraNew::yMinLimit);
    t.Field("yMaxLimit", &VehicleCameraNew::yMaxLimit);
    t.Field("zoomRate", &VehicleCameraNew::zoomRate);
    t.Field("rotationDampening", &VehicleCameraNew::rotationDampening);
    t.Field("x", &VehicleCameraNew::x);
    t.Field("y", &VehicleCameraNew::y);
    t.Field("distmod", &VehicleCameraNew::distmod);
}

DZ_REGISTER_COMPONENT(VehicleCameraNew)

} // namespace dz
