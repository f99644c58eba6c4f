#pragma once
// The input map: named axes and buttons, and what gamepad and touch controls raise.
// Loaded from data/input.json over built-in defaults; docs/input.md gives the format.

#include "engine/input/KeyCodes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dz {

// Keys that push an axis toward +1 / −1; the value ramps (see InputSystem).
struct KeyAxisBinding {
    std::vector<KeyCode> positive;
    std::vector<KeyCode> negative;
    float sensitivity = 3.0f; // units per second toward the target; ≤ 0 or not finite → 3
    float gravity = 3.0f;     // units per second back to 0 with no key held; ≤ 0 → 3
    bool snap = true;         // a reversal jumps to 0 before ramping the other way
};

enum class MouseAxis : uint8_t { X, Y, Wheel };

// This frame's mouse movement (pixels, Y up; wheel in notches) × sensitivity, never × frame time.
struct MouseAxisBinding {
    MouseAxis axis = MouseAxis::X;
    float sensitivity = 0.1f;
};

// A gamepad stick or trigger. As a position axis it reads the deflection; with rate > 0 it is a
// look control and reads deflection × rate × real frame time, so turning speed does not depend on
// the frame rate.
struct PadAxisBinding {
    PadAxis axis = PadAxis::LeftX;
    bool invert = false;
    float deadZone = 0.19f; // deflection below this reads 0; the rest is rescaled to 0..1
    float rate = 0.0f;
};

// An on-screen stick's deflection (-1..1, Y up) or a drag area's movement this frame (pixels of
// the canvas' reference resolution × sensitivity).
struct TouchAxisBinding {
    std::string stick;
    int component = 0; // 0 = x, 1 = y
    float deadZone = 0.0f;
    float sensitivity = 1.0f; // drag areas only
    bool drag = false;
    int stickIndex = -1; // into InputMap::TouchSticks(), filled by the map
};

struct AxisDef {
    std::string name;
    std::vector<KeyAxisBinding> keys;
    std::vector<MouseAxisBinding> mouse;
    std::vector<PadAxisBinding> pad;
    std::vector<TouchAxisBinding> touch;
};

struct ButtonDef {
    std::string name;
    std::vector<KeyCode> keys; // holding any of these holds the button
};

// A gamepad control or an on-screen touch control, and the buttons and keys it holds while held.
struct RaiseDef {
    std::string name;
    std::vector<std::string> buttons;
    std::vector<KeyCode> keys;
    std::vector<int> buttonIndices; // of `buttons` in the map (unknown ones left out), filled by the map
};

class InputMap {
public:
    // The built-in map: every name the game reads, with keyboard, mouse, pad and touch bindings.
    static InputMap Defaults();

    // Starts from the defaults and applies the file's entries. A missing or unreadable file, or
    // a bad entry, is logged with the file and entry, and the default for it stays.
    static InputMap Load(const std::string& path);
    // The same from parsed JSON; `source` names the file in log lines.
    void Apply(const nlohmann::json& doc, std::string_view source);

    nlohmann::json ToJson() const;

    const std::vector<AxisDef>& Axes() const { return axes; }
    const std::vector<ButtonDef>& Buttons() const { return buttons; }
    const std::vector<RaiseDef>& PadControls() const { return pad; }
    const std::vector<RaiseDef>& TouchControls() const { return touch; }
    // Every touch stick or drag area that some axis reads.
    const std::vector<std::string>& TouchSticks() const { return sticks; }

    // Indices into the lists above, or -1.
    int AxisIndex(std::string_view name) const;
    int ButtonIndex(std::string_view name) const;
    int TouchControlIndex(std::string_view name) const;
    int TouchStickIndex(std::string_view name) const;
    // Pad element of PadControls()[i].
    int PadElementOf(int padControl) const { return padElements[padControl]; }

    void SetAxis(AxisDef def);
    void SetButton(ButtonDef def);
    void SetPadControl(RaiseDef def);
    void SetTouchControl(RaiseDef def);

    float padTriggerThreshold = 0.5f; // a trigger counts as a held pad element beyond this

private:
    void Reindex();

    std::vector<AxisDef> axes;
    std::vector<ButtonDef> buttons;
    std::vector<RaiseDef> pad;
    std::vector<RaiseDef> touch;
    std::vector<int> padElements;
    std::vector<std::string> sticks;
    std::unordered_map<std::string, int> axisIndex, buttonIndex, touchIndex, stickIndex;
};

} // namespace dz
