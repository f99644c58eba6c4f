#pragma once
// The player's render settings, kept with the saved progress: "RenderScale" (a number from 0.25
// to 1: the share of the window the 3D scene is drawn at, for slow machines) and "AntiAliasing"
// ("off" or "fxaa"). `dropzone --render-scale F` and `--aa off|fxaa` set them for this and later
// runs. With none stored the scene is drawn at full size without anti-aliasing.

#include "engine/render/Renderer.h"

#include <optional>
#include <string_view>

namespace dz {

class KeyValueStore;

inline constexpr const char* kRenderScaleKey = "RenderScale";
inline constexpr const char* kAntiAliasingKey = "AntiAliasing";
inline constexpr float kMinRenderScale = 0.25f, kMaxRenderScale = 1.0f;

// "off", "fxaa"; anything else is no choice.
std::optional<AntiAliasing> ParseAntiAliasing(std::string_view text);
const char* AntiAliasingName(AntiAliasing mode);

struct RenderChoice {
    float renderScale = 1.0f;
    AntiAliasing antiAliasing = AntiAliasing::Off;
};

// The stored settings; each that is missing reads as its default, and each stored value that is
// not one the game takes (a scale out of range or not a number, an unknown word) reads as its
// default with a warning naming the key and the value, which stays stored until a new one is set.
RenderChoice ReadRenderSettings(KeyValueStore& store);
bool WriteRenderScaleSetting(KeyValueStore& store, float scale);
bool WriteAntiAliasingSetting(KeyValueStore& store, AntiAliasing mode);

} // namespace dz
