// The built-in input map. data/input.json carries the same entries for designers to edit; these
// are what stays when that file is missing or one of its entries is bad.

#include "engine/input/InputMap.h"

#include <cassert>
#include <initializer_list>

namespace dz {
namespace {

std::vector<KeyCode> K(std::initializer_list<const char*> names) {
    std::vector<KeyCode> out;
    for (const char* n : names) {
        auto k = KeyFromName(n);
        assert(k && "built-in input map names an unknown key");
        out.push_back(k.value_or(0));
    }
    return out;
}

KeyAxisBinding Keys(std::initializer_list<const char*> pos, std::initializer_list<const char*> neg) {
    KeyAxisBinding b;
    b.positive = K(pos);
    b.negative = K(neg);
    return b;
}

PadAxisBinding Pad(PadAxis axis, bool invert, float rate = 0.0f) {
    PadAxisBinding p;
    p.axis = axis;
    p.invert = invert;
    p.rate = rate;
    return p;
}

// An on-screen stick (deflection past a dead zone) or a drag area (movement × sensitivity).
TouchAxisBinding Touch(const char* stick, int component, float amount, bool drag) {
    TouchAxisBinding t;
    t.stick = stick;
    t.component = component;
    (drag ? t.sensitivity : t.deadZone) = amount;
    t.drag = drag;
    return t;
}

RaiseDef Raise(const char* name, std::initializer_list<const char*> buttons,
               std::initializer_list<const char*> keys) {
    RaiseDef r;
    r.name = name;
    for (const char* b : buttons)
        r.buttons.emplace_back(b);
    r.keys = K(keys);
    return r;
}

} // namespace

InputMap InputMap::Defaults() {
    InputMap m;
    // Movement: WASD and arrows, the left stick, the on-screen joystick; the vehicle's steering
    // stick also steers.
    m.SetAxis({"Horizontal",
               {Keys({"D", "Right"}, {"A", "Left"})},
               {},
               {Pad(PadAxis::LeftX, false)},
               {Touch("Joystick", 0, 0.1f, false), Touch("Steering", 0, 0.1f, false)}});
    m.SetAxis({"Vertical",
               {Keys({"W", "Up"}, {"S", "Down"})},
               {},
               {Pad(PadAxis::LeftY, true)},
               {Touch("Joystick", 1, 0.1f, false), Touch("Steering", 1, 0.1f, false)}});
    // Look: mouse movement, the right stick as a rate, and dragging on the look area. 0.1 per
    // pixel makes a 30-pixel flick in one frame read 3, the "fast swipe" the boosted jump looks for.
    m.SetAxis({"Mouse X",
               {},
               {{MouseAxis::X, 0.1f}},
               {Pad(PadAxis::RightX, false, 60.0f)},
               {Touch("Look", 0, 0.1f, true)}});
    m.SetAxis({"Mouse Y",
               {},
               {{MouseAxis::Y, 0.1f}},
               {Pad(PadAxis::RightY, true, 60.0f)},
               {Touch("Look", 1, 0.1f, true)}});
    m.SetAxis({"Mouse ScrollWheel", {}, {{MouseAxis::Wheel, 0.1f}}, {}, {}});
    // Driving with a pad: the triggers are throttle and brake, read as how far they are pulled.
    m.SetAxis({"Throttle", {}, {}, {Pad(PadAxis::RightTrigger, false)}, {}});
    m.SetAxis({"Brake", {}, {}, {Pad(PadAxis::LeftTrigger, false)}, {}});

    m.SetButton({"Fire1", K({"Mouse0"})});
    m.SetButton({"Fire2", K({"Mouse1"})});
    m.SetButton({"Jump", K({"Space"})});
    m.SetButton({"Crouch", K({"C"})});
    m.SetButton({"GoProne", K({"Z"})});
    m.SetButton({"Sprint", K({"LeftShift"})});
    m.SetButton({"Select Next Weapon", K({"Tab"})});
    m.SetButton({"Submit", K({"Return", "Keypad Enter"})});
    m.SetButton({"Cancel", K({"Escape"})});
    // Interface focus (the arrows also move the player through the axes; the pad's cross only here).
    m.SetButton({"Navigate Up", K({"Up"})});
    m.SetButton({"Navigate Down", K({"Down"})});
    m.SetButton({"Navigate Left", K({"Left"})});
    m.SetButton({"Navigate Right", K({"Right"})});

    // The pad: the usual shooter layout. Controls that the game reads as keys raise those keys,
    // so a pad player can reload, throw, use and pause.
    m.SetPadControl(Raise("A", {"Jump", "Submit"}, {"Space"}));
    m.SetPadControl(Raise("B", {"Crouch", "Cancel"}, {}));
    m.SetPadControl(Raise("X", {}, {"R"}));
    m.SetPadControl(Raise("Y", {"Select Next Weapon"}, {}));
    m.SetPadControl(Raise("LeftShoulder", {}, {"G"}));
    m.SetPadControl(Raise("RightShoulder", {}, {"Q"}));
    m.SetPadControl(Raise("LeftTrigger", {"Fire2"}, {"Mouse1"}));
    m.SetPadControl(Raise("RightTrigger", {"Fire1"}, {"Mouse0"}));
    m.SetPadControl(Raise("LeftStick", {"Sprint"}, {"LeftShift"}));
    m.SetPadControl(Raise("RightStick", {"GoProne"}, {}));
    m.SetPadControl(Raise("DPadUp", {"Navigate Up"}, {"E"}));
    m.SetPadControl(Raise("DPadDown", {"Navigate Down"}, {"F"}));
    m.SetPadControl(Raise("DPadLeft", {"Navigate Left"}, {"H"}));
    m.SetPadControl(Raise("DPadRight", {"Navigate Right"}, {"4"}));
    m.SetPadControl(Raise("Start", {}, {"Escape"}));
    m.SetPadControl(Raise("Back", {}, {"Mouse2"}));

    // On-screen controls, named after the objects the level's control sets switch on and off.
    m.SetTouchControl(Raise("JumpButton", {"Jump"}, {"Space"}));
    m.SetTouchControl(Raise("FireButton", {"Fire1"}, {"Mouse0"}));
    m.SetTouchControl(Raise("ZoomButton", {"Fire2"}, {"Mouse1"}));
    m.SetTouchControl(Raise("GrenadeButton", {}, {"G"}));
    m.SetTouchControl(Raise("MeleeButton", {}, {"Q"}));
    m.SetTouchControl(Raise("CrouchButton", {"Crouch"}, {}));
    m.SetTouchControl(Raise("ProneButton", {"GoProne"}, {}));
    m.SetTouchControl(Raise("SprintButton", {"Sprint"}, {"LeftShift"}));
    m.SetTouchControl(Raise("ReloadButton", {}, {"R"}));
    m.SetTouchControl(Raise("UseButton", {}, {"E"}));
    m.SetTouchControl(Raise("DropButton", {}, {"F"}));
    m.SetTouchControl(Raise("FireModeButton", {}, {"H"}));
    m.SetTouchControl(Raise("NextWeaponButton", {"Select Next Weapon"}, {}));
    m.SetTouchControl(Raise("Slot1Button", {}, {"1"}));
    m.SetTouchControl(Raise("Slot2Button", {}, {"2"}));
    m.SetTouchControl(Raise("Slot3Button", {}, {"3"}));
    m.SetTouchControl(Raise("SentryButton", {}, {"4"}));
    m.SetTouchControl(Raise("PauseButton", {"Cancel"}, {"Escape"}));
    // Vehicle controls: full throttle, handbrake, gears, the helicopter's push down.
    m.SetTouchControl(Raise("ThrottleButton", {}, {"LeftShift"}));
    m.SetTouchControl(Raise("HandbrakeButton", {}, {"Space"}));
    m.SetTouchControl(Raise("ShiftUpButton", {}, {"X"}));
    m.SetTouchControl(Raise("ShiftDownButton", {}, {"Z"}));
    m.SetTouchControl(Raise("DescendButton", {}, {"S"}));
    return m;
}

} // namespace dz
