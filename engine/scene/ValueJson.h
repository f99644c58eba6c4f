#pragma once
// Reflected values to and from JSON, as scene files, the scenario runner and its output use them.

#include "engine/core/Reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace dz {

class GameObject;

// Resolves a reference written as a path in data; false with an error when nothing is there.
using PathResolver = std::function<bool(std::string_view path, Handle& out, std::string& error)>;

// Converts data to a value of the field's kind: references go through the resolver, asset
// names through the asset registry. False with an error that says what was expected.
bool JsonToValue(const nlohmann::json& j, const FieldDesc& desc, const PathResolver& resolve, Value& out,
                 std::string& error);

// Writes a value as JSON text: integers plain, reals with a fraction or exponent in the shortest
// text that reads back at the field's precision, vectors and colours as arrays, quaternions as
// [x, y, z, w], enums as numbers, references as the path of what they point at or null.
void AppendValueJson(std::string& out, const Value& v, const FieldDesc& desc);
void AppendJsonString(std::string& out, std::string_view s);

// The path of the object an entity handle names (a component names its object), or "".
std::string PathOfHandle(Handle h);

} // namespace dz
