#pragma once
// The player's setting for the on-screen touch controls, kept in the saved progress under
// "TouchControls" as "auto" (shown after touch input, hidden after keys, mouse or pad), "on" or
// "off". `dropzone --touch MODE` sets it for this and later runs.

#include "engine/input/InputSystem.h"

#include <optional>
#include <string_view>

namespace dz {

class KeyValueStore;

inline constexpr const char* kTouchControlsKey = "TouchControls";

// "auto", "on", "off"; anything else is no mode.
std::optional<TouchControlsMode> ParseTouchControlsMode(std::string_view text);
const char* TouchControlsModeName(TouchControlsMode mode);

// The stored mode; Auto when there is none, and Auto with a warning naming the key and the value
// when the stored value is not one of the three (the bad value stays until a new one is set).
TouchControlsMode ReadTouchControlsSetting(KeyValueStore& store);
bool WriteTouchControlsSetting(KeyValueStore& store, TouchControlsMode mode);

} // namespace dz
