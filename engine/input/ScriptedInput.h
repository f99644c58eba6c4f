#pragma once
// A scripted source of input that replaces the devices: the scenario runner's timeline, replays
// and tests drive the game through it. Names are looked up in the input map: a button name holds
// only that button; a key name holds the key and, through the map, every button bound to it; a
// touch control name ("JumpButton") or a pad control ("DPadUp", or "Pad A" for a face button,
// whose bare name is a key's) holds what that control raises.

#include "engine/input/InputSource.h"

#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace dz {

class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(const InputMap* map) : map(map) {}

    // Each returns false, and logs, when the name means nothing in the map.
    bool Hold(std::string_view name);
    bool Release(std::string_view name);
    // Held for exactly the next sampled frame (pressed there, released in the one after).
    bool Press(std::string_view name);
    // The axis reads exactly `value` (no ramp, raw the same) until changed or cleared.
    bool SetAxis(std::string_view name, float value);
    bool ClearAxis(std::string_view name);
    // A touch stick's deflection (-1..1 each, Y up) until changed; (0, 0) lets it go. A name
    // that is no stick of the map goes to the stick resolver (the interface module finds a touch
    // joystick by object path there).
    bool SetTouchStick(std::string_view stick, float x, float y);
    using StickResolver = bool (*)(std::string_view path, float x, float y);
    static void SetStickResolver(StickResolver resolver);
    // A pad stick or trigger as the pad reports it (sticks -1..1 with Y down, triggers 0..1) until
    // changed; false, and logged, for a name that is no pad axis ("LeftX", "RightTrigger", ...).
    bool SetPadAxis(std::string_view axis, float value);

    // The mouse: position (pixels from the bottom-left), movement and wheel for the next frame.
    void SetMousePosition(float x, float y);
    void MoveMouse(float dx, float dy);
    void Scroll(float notches);
    void Type(std::string_view text);
    // A finger down at a point (moves it if already down), and up again.
    void TouchDown(int finger, float x, float y);
    void TouchUp(int finger);

    // Lets go of everything: holds, axes, sticks, fingers.
    void ReleaseAll();

    void Sample(RawInput& out, const InputMap& map) override;

private:
    struct Target {
        enum Kind { None, Button, Key, Touch, Pad } kind = None;
        int index = -1;
    };
    Target Find(std::string_view name) const;
    bool Set(std::string_view name, bool held, bool once);

    struct Holds {
        std::bitset<kKeyCount> keys;
        std::bitset<kPadElementCount> pad;
        std::vector<uint8_t> buttons, touch;
        void Set(const Target& t, bool on);
    };

    const InputMap* map;
    Holds held, once;
    std::vector<std::optional<float>> axes;
    std::vector<std::optional<glm::vec2>> sticks;
    std::array<float, kPadAxisCount> padAxes{};
    glm::vec2 mousePosition{0.0f}, mouseDelta{0.0f};
    float wheel = 0.0f;
    std::string text;
    std::map<int, Pointer> fingers;
};

} // namespace dz
