/*
 * Turns the input axes and keys into the control fields of a RaycastCar, once per update. The car
 * reads those fields in its own fixed step, so nothing here touches physics. The reverse flag
 * carries over between updates and is cleared by driving forward or by a stopped engine.
 */
#include "engine/vehicles/CarInput.h"

#include "engine/input/Input.h"
#include "engine/vehicles/RaycastCar.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
const InputId kVertical("Vertical");
const InputId kHorizontal("Horizontal");
const InputId kThrottle("Throttle");
const InputId kBrake("Brake");
const InputId kFullThrottle("LeftShift");
const InputId kHandbrake("Space");
} // namespace

void CarInput::OnStart() {
    if (!car) {
        car = GetComponent<RaycastCar>();
    }
}

void CarInput::OnUpdate() {
    RaycastCar* c = car.Get();
    if (!c) {
        return;
    }
    // Controls are zeroed while the engine is off, so none from the last drive linger.
    if (!c->engineRunning) {
        c->throttle = c->brake = c->steer = 0.0f;
        c->handbrake = c->reverse = false;
        return;
    }
    const float v = Input::GetAxis(kVertical);
    float forward = std::max({v, Input::GetAxis(kThrottle), 0.0f});
    if (Input::GetKey(kFullThrottle)) {
        // This also overrides pulling back, which counts only while `forward` is zero.
        forward = 1.0f;
    }
    const float back = std::max(-std::min(v, 0.0f), Input::GetAxis(kBrake));
    float throttle = forward, brake = 0.0f;
    bool reverse = c->reverse;
    // Pulling back brakes a car that rolls forward and, once it nearly stands, backs it up; the
    // car itself brakes while its gearbox changes direction.
    if (back > 0.0f && forward <= 0.0f) {
        // With the limit at 1 m/s, a car at 5 m/s brakes, while one at 0.8 asks for reverse and
        // passes the pull on as throttle. Once chosen, reverse stays.
        if (c->speed > reverseFromSpeed && !reverse) {
            brake = back;
        } else {
            reverse = true;
            throttle = back;
        }
    } else if (forward > 0.0f) {
        reverse = false;
    }
    c->throttle = throttle;
    c->brake = brake;
    c->reverse = reverse;
    c->steer = std::clamp(Input::GetAxis(kHorizontal), -1.0f, 1.0f);
    c->handbrake = Input::GetKey(kHandbrake);
}

void CarInput::Reflect(TypeBuilder<CarInput>& t) {
    t.Field("car", &CarInput::car);
    t.Field("reverseFromSpeed", &CarInput::reverseFromSpeed);
}

DZ_REGISTER_COMPONENT(CarInput)

} // namespace dz
