/*
 * Converts the touch controls mode to and from the text kept in the key-value store. Reading
 * always ends in a usable mode: a missing key gives Auto silently, an unrecognised value gives
 * Auto with a warning.
 */
#include "app/TouchSetting.h"

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <string>

namespace dz {

// Matching is exact and case-sensitive: "On" or an empty string gives nullopt, leaving the
// fallback to the caller.
std::optional<TouchControlsMode> ParseTouchControlsMode(std::string_view text) {
    if (text == "auto")
        return TouchControlsMode::Auto;
    if (text == "on")
        return TouchControlsMode::On;
    if (text == "off")
        return TouchControlsMode::Off;
    return std::nullopt;
}

// These words must match the ones ParseTouchControlsMode accepts, or a saved mode would not read
// back.
const char* TouchControlsModeName(TouchControlsMode mode) {
    switch (mode) {
    case TouchControlsMode::On:
        return "on";
    case TouchControlsMode::Off:
        return "off";
    default:
        return "auto";
    }
}

TouchControlsMode ReadTouchControlsSetting(KeyValueStore& store) {
    if (!store.Has(kTouchControlsKey))
        return TouchControlsMode::Auto;
    // A non-text value becomes "(not text)", which the parser rejects, so it reaches the same
    // warning.
    const std::string stored = store.TypeOf(kTouchControlsKey) == KeyValueStore::StoredType::Text
                                   ? store.GetText(kTouchControlsKey)
                                   : std::string("(not text)");
    if (auto mode = ParseTouchControlsMode(stored))
        return *mode;
    Log::Warning(std::string("saved setting '") + kTouchControlsKey + "' is '" + stored +
                 "', not auto, on or off; the touch controls follow the device used last");
    return TouchControlsMode::Auto;
}

bool WriteTouchControlsSetting(KeyValueStore& store, TouchControlsMode mode) {
    return store.SetText(kTouchControlsKey, TouchControlsModeName(mode));
}

} // namespace dz
