#pragma once
// The driver's controls of a RaycastCar, read while its engine runs: "Vertical" (or the pad's
// right trigger, "Throttle") drives, pulling back brakes and, from a standstill, backs up (or the
// pad's left trigger, "Brake"); "Horizontal" steers; Left Shift is full throttle and Space the
// handbrake. The touch vehicle panel's steering stick and buttons raise the same names.

#include "engine/core/Component.h"

namespace dz {

class RaycastCar;

class CarInput final : public Component {
public:
    Ref<RaycastCar> car;           // on this object when empty
    float reverseFromSpeed = 1.0f; // m/s: pulling back below this backs up instead of braking

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<CarInput>& t);
};

} // namespace dz
