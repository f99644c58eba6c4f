#pragma once
// The sway of the first-person weapon: components on the weapon's holders that move nothing in
// the game, only the view model. TiltWeapon2New tilts it against the look input and
// TiltWeaponSidewaysNew rolls it with the strafe input (square again while aiming); WeaponOnDelay
// and WeaponOnDelay2 let it trail the look input a little and turn after it. Each eases toward its
// target by frame time × `smooth` (a share of the way a frame, so the lag is the same at any frame
// rate above a few frames a second). The look-driven three act only while the cursor is locked.
//
// Each writes its own object's local rotation (and WeaponOnDelay its position), so they sit on
// objects of their own, not on one the clips or the recoil drive.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

namespace dz {

class TiltWeapon2New : public Component {
public:
    float smooth = 4.0f;    // share of the way a second
    float tiltAngle = 5.0f; // degrees per unit of "Mouse X" / "Mouse Y"
    bool on = false;        // off: eases back to rest

    void OnUpdate() override;
    static void Reflect(TypeBuilder<TiltWeapon2New>& t);
};

class TiltWeaponSidewaysNew : public Component {
public:
    float smooth = 4.0f;
    float tiltAngle = 5.0f; // degrees of roll at full "Horizontal"

    void OnUpdate() override;
    static void Reflect(TypeBuilder<TiltWeaponSidewaysNew>& t);
};

class WeaponOnDelay : public Component {
public:
    float amount = 0.02f;    // units of trail per unit of look input (overwritten every frame)
    float maxAmount = 0.03f; // largest trail, units (overwritten: 0.02 aimed, 0.05 at the hip)
    float smooth = 3.0f;

private:
    glm::vec3 def{0.0f}; // rest position, taken on first activation

public:
    float tiltAngle = 4.0f; // degrees of turn per unit of "Mouse X" (halved)
    float maxAngle = 10.0f; // limit of that turn before halving
    bool on = true;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<WeaponOnDelay>& t);
};

// As WeaponOnDelay with the trail scaled by the frame time and the turn unclamped; every value
// comes from the scene.
class WeaponOnDelay2 : public Component {
public:
    float amount = 0.0f;
    float maxAmount = 0.0f;
    float smooth = 0.0f;

private:
    glm::vec3 def{0.0f};

public:
    float tiltAngle = 0.0f;
    bool on = false;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<WeaponOnDelay2>& t);
};

} // namespace dz
