#pragma once
// A reflected field's value, as the scene loader, the scenario runner, cloning and the state hash
// see it. Not used in per-frame paths.

#include "engine/core/Handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dz {

// Colours are 0..1 per channel.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

class Asset;

struct EnumValue {
    int value = 0;
};
struct RefValue {
    Handle handle; // an object or a component
};
struct AssetValue {
    Asset* asset = nullptr;
};

struct Value;
using ValueList = std::vector<Value>;

struct Value {
    using Variant =
        std::variant<std::monostate, bool, int64_t, float, double, std::string, glm::vec2, glm::vec3,
                     glm::vec4, glm::quat, Color, EnumValue, RefValue, AssetValue, ValueList>;
    Variant v;

    Value() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Value>>>
    Value(T&& x) : v(std::forward<T>(x)) {}

    template <class T> bool Is() const { return std::holds_alternative<T>(v); }
    template <class T> const T* As() const { return std::get_if<T>(&v); }
    bool IsNone() const { return Is<std::monostate>(); }
    // Any of the numeric kinds (bool excluded), as a double.
    bool AsNumber(double& out) const;
};

} // namespace dz
