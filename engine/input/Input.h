#pragma once
// What game code reads: this frame's input record, by name or by interned id.
//
//   static const dz::InputId kFire1("Fire1");   // interned once
//   if (dz::Input::GetButtonDown(kFire1)) ...
//   float h = dz::Input::GetAxis("Horizontal"); // the same, interning on each call
//
// Every read answers from the record sampled at the start of the frame, so all readers in a frame
// agree. An unknown name reads 0 / false and is logged once.

#include "engine/input/KeyCodes.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

class InputSystem;

// A name interned in a process-wide table: cheap to copy and compare, free to look up.
class InputId {
public:
    InputId() = default;
    explicit InputId(std::string_view name) : value(Intern(name)) {}
    static InputId Of(std::string_view name) { return InputId(name); }

    uint32_t Value() const { return value; }
    std::string_view Name() const { return NameOf(value); }
    bool Valid() const { return value != kInvalid; }
    friend bool operator==(InputId a, InputId b) { return a.value == b.value; }

    static uint32_t Intern(std::string_view name);
    static std::string_view NameOf(uint32_t value);

private:
    static constexpr uint32_t kInvalid = UINT32_MAX;
    uint32_t value = kInvalid;
};

class Input {
public:
    // Axes: −1..1 for keys and sticks (keys ramp), mouse axes unclamped.
    static float GetAxis(InputId axis);
    static float GetAxisRaw(InputId axis);
    // Named buttons: held, went down this frame, came up this frame.
    static bool GetButton(InputId button);
    static bool GetButtonDown(InputId button);
    static bool GetButtonUp(InputId button);
    // Keys by name ("Space", "W", "LeftShift", "Escape", "Mouse1").
    static bool GetKey(InputId key);
    static bool GetKeyDown(InputId key);
    static bool GetKeyUp(InputId key);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Mouse buttons: 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    static float GetAxis(std::string_view axis) { return GetAxis(InputId(axis)); }
    static float GetAxisRaw(std::string_view axis) { return GetAxisRaw(InputId(axis)); }
    static bool GetButton(std::string_view b) { return GetButton(InputId(b)); }
    static bool GetButtonDown(std::string_view b) { return GetButtonDown(InputId(b)); }
    static bool GetButtonUp(std::string_view b) { return GetButtonUp(InputId(b)); }
    static bool GetKey(std::string_view k) { return GetKey(InputId(k)); }
    static bool GetKeyDown(std::string_view k) { return GetKeyDown(InputId(k)); }
    static bool GetKeyUp(std::string_view k) { return GetKeyUp(InputId(k)); }
    static bool GetKey(const char* k) { return GetKey(InputId(k)); }
    static bool GetKeyDown(const char* k) { return GetKeyDown(InputId(k)); }
    static bool GetKeyUp(const char* k) { return GetKeyUp(InputId(k)); }

    // Pixels from the bottom-left corner of the window, Y up.
    static glm::vec2 MousePosition();
    // This frame's mouse movement in pixels (Y up) and wheel notches.
    static glm::vec2 MouseDelta();
    static float MouseWheel();
    // Text typed this frame (UTF-8), for text fields.
    static const std::string& InputString();

    static bool CursorLocked();
    static void SetCursorLocked(bool locked);

    // The system the reads above answer from (null: every read is 0 / false).
    static InputSystem* System();
};

} // namespace dz
