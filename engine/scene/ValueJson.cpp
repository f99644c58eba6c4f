/*
 * Turns parsed JSON into reflected field values and writes such values back out as JSON text.
 * Reading is driven by the field descriptor: its type picks the JSON shapes that are accepted, and
 * arrays recurse through the element descriptor. Writing is driven mainly by what the value holds,
 * and the descriptor matters only for real precision and list elements. Reading settles references
 * through the caller's resolver, while asset names, enum names and colour strings stay as text in
 * the resulting value. Nothing is kept between calls.
 */
#include "engine/scene/ValueJson.h"

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/math/NumberText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace dz {
using nlohmann::json;

namespace {

// `out` is written even when the result is false for a non-finite number, so callers use it only
// after true.
bool NumberOf(const json& j, double& out) {
    if (!j.is_number())
        return false;
    out = j.get<double>();
    return std::isfinite(out);
}

// Appends to `out` as it goes, so a bad element leaves the earlier ones behind. Callers pass a
// fresh local list and drop it on failure.
bool Vector(const json& j, size_t n, ValueList& out, std::string& error, const char* what) {
    if (!j.is_array() || j.size() != n) {
        error = std::string("expected ") + what + ", got " + JsonKindName(j);
        return false;
    }
    for (const json& e : j) {
        double d;
        if (!NumberOf(e, d)) {
            error = std::string("expected ") + what + " of finite numbers";
            return false;
        }
        out.push_back(Value(d));
    }
    return true;
}

} // namespace

// `out` is assigned only on the paths that return true, so a failed conversion leaves the caller's
// value as it was. An Array descriptor must have a non-null `element`, which is dereferenced
// unchecked.
bool JsonToValue(const json& j, const FieldDesc& desc, const PathResolver& resolve, Value& out,
                 std::string& error) {
    switch (desc.type) {
    case FieldType::Bool:
        if (!j.is_boolean()) {
            error = std::string("expected true or false, got ") + JsonKindName(j);
            return false;
        }
        out = Value(j.get<bool>());
        return true;
    case FieldType::Int: {
        int64_t i;
        if (JsonInteger(j, INT64_MIN, INT64_MAX, i)) {
            out = Value(i);
            return true;
        }
        // An integer that did not fit gets its own message here. Without this check,
        // 9223372036854775808 (one above INT64_MAX) would fall through to the double test and be
        // reported as not being a whole number.
        if (j.is_number_integer()) {
            error = "the number " + j.dump() + " is out of range for a whole number";
            return false;
        }
        double d;
        // Whole numbers written as reals are accepted: 3.0 becomes 3, while 2.5 differs from its
        // truncation and is refused. The 9e15 limit lies just under 2^53 (9007199254740992), below
        // which a double holds every integer exactly, so the cast loses nothing.
        if (NumberOf(j, d) && d == std::trunc(d) && std::fabs(d) < 9e15) {
            out = Value(static_cast<int64_t>(d));
            return true;
        }
        error = std::string("expected a whole number, got ") + JsonKindName(j);
        return false;
    }
    case FieldType::Float:
    case FieldType::Double: {
        double d;
        if (!NumberOf(j, d)) {
            error = std::string("expected a number, got ") + JsonKindName(j);
            return false;
        }
        // Float fields also get a double here; AppendValueJson narrows it again when writing.
        out = Value(d);
        return true;
    }
    case FieldType::String:
        if (!j.is_string()) {
            error = std::string("expected a string, got ") + JsonKindName(j);
            return false;
        }
        out = Value(j.get<std::string>());
        return true;
    case FieldType::Vec2:
    case FieldType::Vec3:
    case FieldType::Vec4: {
        size_t n = desc.type == FieldType::Vec2 ? 2 : desc.type == FieldType::Vec3 ? 3 : 4;
        ValueList list;
        if (!Vector(j, n, list, error, n == 2 ? "[x, y]" : n == 3 ? "[x, y, z]" : "[x, y, z, w]"))
            return false;
        // The value is a plain list of doubles, not a glm vector; for a Vec3 field, [1, 2, 3]
        // gives a list of three.
        out = Value(std::move(list));
        return true;
    }
    case FieldType::Quat: {
        ValueList list;
        // Three elements are taken as Euler degrees and anything else is held to four, so a
        // two-element array or a non-array fails inside Vector with this text. The angles are not
        // converted here: the list's length is what still tells the two forms apart.
        if (!Vector(j, j.is_array() && j.size() == 3 ? 3 : 4, list, error,
                    "[x, y, z, w] or Euler degrees [x, y, z]"))
            return false;
        out = Value(std::move(list));
        return true;
    }
    case FieldType::Color: {
        if (j.is_string()) {
            out = Value(j.get<std::string>());
            return true;
        }
        ValueList list;
        if (!Vector(j, j.is_array() && j.size() == 3 ? 3 : 4, list, error, "[r, g, b, a] in 0..1"))
            return false;
        out = Value(std::move(list));
        return true;
    }
    case FieldType::Enum:
        if (j.is_string()) {
            out = Value(j.get<std::string>());
            return true;
        }
        // The range is that of 32 bits because EnumValue is filled from an int. Whether the number
        // matches a declared enumerator is not checked here.
        if (int64_t i; JsonInteger(j, INT32_MIN, INT32_MAX, i)) {
            out = Value(EnumValue{static_cast<int>(i)});
            return true;
        }
        error = std::string("expected an enum name or number, got ") + JsonKindName(j);
        return false;
    case FieldType::ObjectRef:
    case FieldType::ComponentRef: {
        if (j.is_null()) {
            // Null gives an empty value, which AppendValueJson writes as null again.
            out = Value();
            return true;
        }
        if (!j.is_string()) {
            error = std::string("expected a path such as \"Player/MouseControl\" or null, got ") +
                    JsonKindName(j);
            return false;
        }
        Handle h;
        // An empty resolver counts as a failed lookup. The resolver's own message is kept, and the
        // general one fills in only when `error` is empty.
        if (!resolve || !resolve(j.get<std::string>(), h, error)) {
            if (error.empty())
                error = "no object at path '" + j.get<std::string>() + "'";
            return false;
        }
        out = Value(RefValue{h});
        return true;
    }
    case FieldType::AssetRef:
        if (j.is_null()) {
            out = Value();
            return true;
        }
        if (!j.is_string()) {
            error = std::string("expected the name of a ") + desc.assetKind + ", got " + JsonKindName(j);
            return false;
        }
        out = Value(j.get<std::string>());
        return true;
    case FieldType::Array: {
        if (!j.is_array()) {
            error = std::string("expected an array, got ") + JsonKindName(j);
            return false;
        }
        ValueList list;
        list.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            Value v;
            if (!JsonToValue(j[i], *desc.element, resolve, v, error)) {
                // Each level puts its index in front, so a fault in nested arrays reads from the
                // outside in, such as "element 2: element 0: expected a number, got ...".
                error = "element " + std::to_string(i) + ": " + error;
                return false;
            }
            list.push_back(std::move(v));
        }
        out = Value(std::move(list));
        return true;
    }
    }
    // Every case above returns, so only a type without a case gets here.
    error = "unsupported field type";
    return false;
}

// Appends the quoted string to `out`. Bytes from 0x80 up are copied unchanged, so UTF-8 text stays
// UTF-8.
void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// A handle that resolves to null fails both casts and gives "". A component gives only its
// object's path, so the result does not tell which component was meant.
std::string PathOfHandle(Handle h) {
    Entity* e = Entity::Resolve(h);
    if (auto* o = dynamic_cast<GameObject*>(e))
        return o->Path();
    if (auto* c = dynamic_cast<Component*>(e))
        return c->gameObject().Path();
    return {};
}

namespace {

// `v` must point at `n` floats lying next to each other.
void AppendFloats(std::string& out, const float* v, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += FormatReal(v[i]);
    }
    out += ']';
}

} // namespace

// Appends to `out` without clearing it, which lets list elements recurse into the same string.
void AppendValueJson(std::string& out, const Value& v, const FieldDesc& desc) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out += FormatInteger(x);
            } else if constexpr (std::is_same_v<T, float>) {
                out += FormatReal(x);
            } else if constexpr (std::is_same_v<T, double>) {
                // A float widened to double carries extra digits: 0.1f would print as
                // 0.10000000149011612. Narrowing first lets a Float field print at its own
                // precision.
                out += desc.type == FieldType::Float ? FormatReal(static_cast<float>(x)) : FormatReal(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                AppendJsonString(out, x);
            } else if constexpr (std::is_same_v<T, glm::vec2>) {
                AppendFloats(out, &x.x, 2);
            } else if constexpr (std::is_same_v<T, glm::vec3>) {
                AppendFloats(out, &x.x, 3);
            } else if constexpr (std::is_same_v<T, glm::vec4>) {
                AppendFloats(out, &x.x, 4);
            } else if constexpr (std::is_same_v<T, glm::quat>) {
                // Copied one by one because GLM's memory order for quaternions depends on its
                // configuration, while the text must be x, y, z, w.
                const float q[4] = {x.x, x.y, x.z, x.w};
                AppendFloats(out, q, 4);
            } else if constexpr (std::is_same_v<T, Color>) {
                const float c[4] = {x.r, x.g, x.b, x.a};
                AppendFloats(out, c, 4);
            } else if constexpr (std::is_same_v<T, EnumValue>) {
                out += FormatInteger(x.value);
            } else if constexpr (std::is_same_v<T, RefValue>) {
                std::string path = PathOfHandle(x.handle);
                // An empty path alone does not mean a dead reference: a live entity whose path is
                // empty is written as "", and only a handle that no longer resolves becomes null.
                if (path.empty() && !Entity::Resolve(x.handle))
                    out += "null";
                else
                    AppendJsonString(out, path);
            } else if constexpr (std::is_same_v<T, AssetValue>) {
                if (x.asset)
                    AppendJsonString(out, x.asset->name);
                else
                    out += "null";
            } else {
                static const FieldDesc none{};
                // A vector field read by JsonToValue also holds a list, so the descriptor may lack
                // an element type; an empty descriptor then stands in to keep the recursion from
                // dereferencing null.
                const FieldDesc& elem = desc.element ? *desc.element : none;
                out += '[';
                for (size_t i = 0; i < x.size(); ++i) {
                    if (i)
                        out += ',';
                    AppendValueJson(out, x[i], elem);
                }
                out += ']';
            }
        },
        v.v);
}

} // namespace dz
