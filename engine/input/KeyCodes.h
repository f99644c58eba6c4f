#pragma once
// Names of keys, mouse buttons and gamepad controls, and the small integer codes they map to.
//
// Keys are physical positions (SDL scancodes), so "W" is the key left of "E" on every layout and
// an AZERTY player walks with the same fingers. Mouse buttons share the key space so game code can
// read "Mouse1" as a key. Names are matched without case and without spaces: "Left Shift",
// "LeftShift" and "leftshift" are the same key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz {

using KeyCode = uint16_t;

// Scancodes occupy [0, 512); mouse buttons 0..7 follow.
inline constexpr KeyCode kMouseKeyBase = 512;
inline constexpr int kMouseButtonCount = 8;
inline constexpr int kKeyCount = kMouseKeyBase + kMouseButtonCount;

constexpr KeyCode MouseKey(int button) {
    return static_cast<KeyCode>(kMouseKeyBase + button);
}

// Gamepad controls as on/off elements: SDL's game controller buttons, then the two triggers
// (held once pressed past a threshold).
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kPadAxisCount = 6;
inline constexpr int kPadButtonCount = 21; // SDL_CONTROLLER_BUTTON_MAX in SDL 2.26
inline constexpr int kPadLeftTriggerElement = kPadButtonCount;
inline constexpr int kPadRightTriggerElement = kPadButtonCount + 1;
inline constexpr int kPadElementCount = kPadButtonCount + 2;

// Case- and space-insensitive form of a name, as used for look-ups.
std::string NormalizeInputName(std::string_view name);

std::optional<KeyCode> KeyFromName(std::string_view name);
// The canonical name ("LeftShift", "Space", "Mouse1", "W").
std::string KeyName(KeyCode code);

std::optional<int> PadElementFromName(std::string_view name);
std::string PadElementName(int element);
std::optional<PadAxis> PadAxisFromName(std::string_view name);
const char* PadAxisName(PadAxis axis);

} // namespace dz
