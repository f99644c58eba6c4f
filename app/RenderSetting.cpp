/*
 * Turns the two stored render settings into a RenderChoice and writes new ones back. Reading
 * starts from the defaults and replaces a value once its stored type and content have both passed,
 * so one bad setting does not affect the other. Parsing and naming share the same two words, so a
 * written mode reads back as itself.
 */
#include "app/RenderSetting.h"

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <cmath>
#include <string>

namespace dz {

std::optional<AntiAliasing> ParseAntiAliasing(std::string_view text) {
    if (text == "off")
        return AntiAliasing::Off;
    if (text == "fxaa")
        return AntiAliasing::Fxaa;
    return std::nullopt;
}

const char* AntiAliasingName(AntiAliasing mode) {
    return mode == AntiAliasing::Fxaa ? "fxaa" : "off";
}

namespace {
// Shows the value by its stored type, with text in quotes, so a warning tells the text '0.5' from
// the number 0.500000.
std::string Describe(KeyValueStore& store, const char* key) {
    switch (store.TypeOf(key)) {
    case KeyValueStore::StoredType::Text:
        return "'" + store.GetText(key) + "'";
    case KeyValueStore::StoredType::Int:
        return std::to_string(store.GetInt(key));
    case KeyValueStore::StoredType::Real:
        return std::to_string(store.GetFloat(key));
    default:
        return "(nothing)";
    }
}
} // namespace

RenderChoice ReadRenderSettings(KeyValueStore& store) {
    RenderChoice choice;
    if (store.Has(kRenderScaleKey)) {
        const KeyValueStore::StoredType type = store.TypeOf(kRenderScaleKey);
        const bool number = type == KeyValueStore::StoredType::Real || type == KeyValueStore::StoredType::Int;
        // A stored integer counts too, so 1 gives 1.0; text gives 0 with number false and ends in
        // the warning.
        const float scale = type == KeyValueStore::StoredType::Real ? store.GetFloat(kRenderScaleKey)
                            : type == KeyValueStore::StoredType::Int
                                ? static_cast<float>(store.GetInt(kRenderScaleKey))
                                : 0.0f;
        // Both limits are accepted: 0.25 and 1 pass, while 0.2 or 1.5 keeps the default 1.0.
        if (number && std::isfinite(scale) && scale >= kMinRenderScale && scale <= kMaxRenderScale) {
            choice.renderScale = scale;
        } else {
            Log::Warning(std::string("saved setting '") + kRenderScaleKey + "' is " +
                         Describe(store, kRenderScaleKey) +
                         ", not a number from 0.25 to 1; the scene is drawn at full size");
        }
    }
    if (store.Has(kAntiAliasingKey)) {
        // The type is checked first, so a stored number reaches the warning without being read as
        // text.
        const std::optional<AntiAliasing> mode =
            store.TypeOf(kAntiAliasingKey) == KeyValueStore::StoredType::Text
                ? ParseAntiAliasing(store.GetText(kAntiAliasingKey))
                : std::nullopt;
        if (mode) {
            choice.antiAliasing = *mode;
        } else {
            Log::Warning(std::string("saved setting '") + kAntiAliasingKey + "' is " +
                         Describe(store, kAntiAliasingKey) + ", not off or fxaa; anti-aliasing is off");
        }
    }
    return choice;
}

bool WriteRenderScaleSetting(KeyValueStore& store, float scale) {
    return store.SetFloat(kRenderScaleKey, scale);
}

bool WriteAntiAliasingSetting(KeyValueStore& store, AntiAliasing mode) {
    return store.SetText(kAntiAliasingKey, AntiAliasingName(mode));
}

} // namespace dz
