/*
 * Converts dynamically typed Values into C++ fields and keeps the registry that finds types by
 * name or by C++ type. The setters that TypeBuilder creates end in the Set functions here or in
 * the header's templates, and these try the accepted forms in turn. Lists for vectors, quaternions
 * and colours go element by element through ConvertFloat, which adds a range check to
 * ConvertNumber. On failure the Set functions here return false with a message in the error string
 * and leave the target as it was, so a caller has nothing to undo.
 */
#include "engine/core/Reflection.h"

#include "engine/core/Assert.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Rotation.h"

#include <cmath>

namespace dz {

const char* FieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Bool:
        return "bool";
    case FieldType::Int:
        return "int";
    case FieldType::Float:
        return "float";
    case FieldType::Double:
        return "double";
    case FieldType::String:
        return "string";
    case FieldType::Vec2:
        return "vector2";
    case FieldType::Vec3:
        return "vector3";
    case FieldType::Vec4:
        return "vector4";
    case FieldType::Quat:
        return "quaternion";
    case FieldType::Color:
        return "colour";
    case FieldType::Enum:
        return "enum";
    case FieldType::ObjectRef:
        return "object reference";
    case FieldType::ComponentRef:
        return "component reference";
    case FieldType::AssetRef:
        return "asset reference";
    case FieldType::Array:
        return "array";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

// When two names share a number, the first one registered is returned. The pointer leads into
// values, so it is valid only while that vector is unchanged.
const std::string* EnumInfo::NameOf(int v) const {
    for (auto& [n, x] : values)
        if (x == v)
            return &n;
    return nullptr;
}

// The match is exact, including case. out is written only on a match, which lets SetEnumFromValue
// pass its own output straight in.
bool EnumInfo::ValueOf(std::string_view n, int& out) const {
    for (auto& [name, x] : values)
        if (name == n) {
            out = x;
            return true;
        }
    return false;
}

// Scans in registration order, so the first of two equal names wins. The result points into the
// vector, and adding another field may invalidate it.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

namespace {
const FieldInfo* FindIn(const std::vector<FieldInfo>& list, std::string_view n) {
    for (const FieldInfo& f : list)
        if (f.name == n)
            return &f;
    return nullptr;
}
} // namespace

const FieldInfo* TypeInfo::FindReadout(std::string_view n) const {
    return FindIn(readouts, n);
}
const FieldInfo* TypeInfo::FindStatic(std::string_view n) const {
    return FindIn(statics, n);
}
const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const OperationInfo& op : operations)
        if (op.name == n)
            return &op;
    return nullptr;
}

// The registry is constructed on the first call, so static objects in other source files can use
// it during start-up whatever their initialisation order.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index id) {
    // Registering the same C++ type again returns the existing entry and ignores the new name; the
    // name check below therefore concerns different types only.
    if (auto it = byId.find(id); it != byId.end())
        return *it->second;
    DZ_ASSERT(!byName.count(name),
              "two types registered under the name '" + name + "': every component type needs its own name");
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->typeId = id;
    // The TypeInfo lives on the heap, so this pointer and the ones in the three indexes stay valid
    // when the vectors grow or the maps rehash.
    TypeInfo* p = info.get();
    owned.push_back(std::move(info));
    ordered.push_back(p);
    // The parameter was moved from above, so the key has to come from the entry itself.
    byName[p->name] = p;
    byId.emplace(id, p);
    return *p;
}

bool TypeRegistry::AnyTypeReceives(std::string_view message) const {
    // Receivers store interned ids, so the text is looked up once and the scan compares ids.
    const MessageId id = FindMessage(message);
    if (!id)
        return false;
    for (const TypeInfo* t : ordered)
        if (t->FindReceiver(id))
            return true;
    return false;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    // The map is keyed by std::string without transparent hashing, so the view has to be copied
    // into a string for the lookup.
    auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

// Compares addresses: a Ref inside the instance's bytes must be claimed by a field, an internal
// reference or a scratch member. With an instance at 1000 of size 64, a Ref at 1040 is checked and
// reported as byte 40, while one at 1064 is skipped. Elements of a vector of Refs live on the
// heap, outside that range, so they are skipped too.
void CheckRefsReflected(const TypeInfo& type, const void* instance, size_t size,
                        const std::vector<const void*>& refs) {
    const char* begin = static_cast<const char*>(instance);
    for (const void* ref : refs) {
        const char* at = static_cast<const char*>(ref);
        if (at < begin || at >= begin + size)
            continue; // a temporary of the constructor
        bool reflected = false;
        // refAddress is empty for plain values, lists and properties, and calling an empty
        // std::function throws, so it is tested first.
        for (const auto* list : {&type.fields, &type.internalRefs})
            for (const FieldInfo& f : *list)
                if (f.refAddress && f.refAddress(instance) == ref)
                    reflected = true;
        // A scratch member is matched by its whole byte range rather than by one address, since a
        // single struct may hold several Refs.
        for (const TypeInfo::ScratchMember& m : type.scratchRefs) {
            const char* from = static_cast<const char*>(m.address(instance));
            if (at >= from && at < from + m.size)
                reflected = true;
        }
        DZ_ASSERT(reflected,
                  type.name + " holds a Ref at byte " + std::to_string(at - begin) +
                      " that no field reflects: a clone would keep pointing at the original's "
                      "target. Reflect it (DZ_FIELDS), or name it with t.InternalRef if it is no data");
    }
}

std::string DescribeValue(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // The final else answers for arrays, so a type newly added to the variant would also
            // be described as "an array" until it gets its own branch.
            if constexpr (std::is_same_v<T, std::monostate>)
                return "nothing";
            else if constexpr (std::is_same_v<T, bool>)
                return "a boolean";
            else if constexpr (std::is_same_v<T, int64_t>)
                return "an integer";
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return "a number";
            else if constexpr (std::is_same_v<T, std::string>)
                return "a string";
            else if constexpr (std::is_same_v<T, glm::vec2>)
                return "a 2-vector";
            else if constexpr (std::is_same_v<T, glm::vec3>)
                return "a 3-vector";
            else if constexpr (std::is_same_v<T, glm::vec4>)
                return "a 4-vector";
            else if constexpr (std::is_same_v<T, glm::quat>)
                return "a quaternion";
            else if constexpr (std::is_same_v<T, Color>)
                return "a colour";
            else if constexpr (std::is_same_v<T, EnumValue>)
                return "an enum value";
            else if constexpr (std::is_same_v<T, RefValue>)
                return "a reference";
            else if constexpr (std::is_same_v<T, AssetValue>)
                return "an asset";
            else
                return "an array";
        },
        v.v);
}

// Also used by the integer and floating-point setters in the header. Booleans count as 1 and 0.
// When the number is infinite or NaN, out already holds it although the result is false, so
// callers convert into a local first.
bool ConvertNumber(const Value& v, double& out, std::string& e) {
    if (v.AsNumber(out)) {
        if (!std::isfinite(out)) {
            e = "expected a finite number";
            return false;
        }
        return true;
    }
    if (auto b = v.As<bool>()) {
        out = *b ? 1 : 0;
        return true;
    }
    e = "expected a number, got " + DescribeValue(v);
    return false;
}

namespace {
// A number bound for a float: checked in double, before narrowing turns 1e308 into infinity.
bool ConvertFloat(const Value& v, double& out, std::string& e) {
    if (!ConvertNumber(v, out, e))
        return false;
    if (std::fabs(out) > static_cast<double>(std::numeric_limits<float>::max())) {
        e = "the number " + std::to_string(out) + " is out of range for a float";
        return false;
    }
    return true;
}
} // namespace

bool FieldTraits<bool>::Set(bool& x, const Value& v, std::string& e) {
    if (auto b = v.As<bool>()) {
        x = *b;
        return true;
    }
    // Only the integers 0 and 1 stand for a boolean; 2 fails with "expected a boolean, got an
    // integer".
    if (auto i = v.As<int64_t>(); i && (*i == 0 || *i == 1)) {
        x = *i == 1;
        return true;
    }
    e = "expected a boolean, got " + DescribeValue(v);
    return false;
}

bool FieldTraits<std::string>::Set(std::string& x, const Value& v, std::string& e) {
    if (auto s = v.As<std::string>()) {
        x = *s;
        return true;
    }
    e = "expected a string, got " + DescribeValue(v);
    return false;
}

namespace {
// Takes either the vector type itself or a list of exactly N numbers. A list of two for a vec3
// falls through to the last message: "expected [x, y, z], got an array".
template <int N, class V> bool SetVector(V& x, const Value& v, std::string& e, const char* what) {
    if (auto p = v.As<V>()) {
        x = *p;
        return true;
    }
    if (auto list = v.As<ValueList>(); list && list->size() == N) {
        // Filled separately so that a bad third element doesn't leave x with two new components
        // and one old one.
        V out;
        for (int i = 0; i < N; ++i) {
            double d;
            if (!ConvertFloat((*list)[i], d, e))
                return false;
            out[i] = static_cast<float>(d);
        }
        x = out;
        return true;
    }
    e = std::string("expected ") + what + ", got " + DescribeValue(v);
    return false;
}
} // namespace

bool FieldTraits<glm::vec2>::Set(glm::vec2& x, const Value& v, std::string& e) {
    return SetVector<2>(x, v, e, "[x, y]");
}
bool FieldTraits<glm::vec3>::Set(glm::vec3& x, const Value& v, std::string& e) {
    return SetVector<3>(x, v, e, "[x, y, z]");
}
bool FieldTraits<glm::vec4>::Set(glm::vec4& x, const Value& v, std::string& e) {
    return SetVector<4>(x, v, e, "[x, y, z, w]");
}

glm::quat EulerDegreesToQuat(const glm::vec3& degrees); // Transform.cpp

namespace {
// Reads a short list of numbers (at most 4) into out; false with the first element's error.
bool ListNumbers(const ValueList& list, double* out, std::string& e) {
    // The length isn't checked here: out has room for four, and both callers test the list's size
    // before calling.
    for (size_t i = 0; i < list.size(); ++i)
        if (!ConvertFloat(list[i], out[i], e))
            return false;
    return true;
}
} // namespace

bool FieldTraits<glm::quat>::Set(glm::quat& x, const Value& v, std::string& e) {
    // A ready quaternion is copied as it is; only the four-number list below goes through
    // NormalizeOrIdentity.
    if (auto p = v.As<glm::quat>()) {
        x = *p;
        return true;
    }
    if (auto list = v.As<ValueList>(); list && (list->size() == 4 || list->size() == 3)) {
        double c[4] = {0, 0, 0, 0};
        if (!ListNumbers(*list, c, e))
            return false;
        // The length picks the meaning: three numbers are Euler angles in degrees, four are
        // quaternion components.
        if (list->size() == 3) {
            x = EulerDegreesToQuat(glm::vec3(c[0], c[1], c[2]));
        } else {
            // The list has w last but the constructor is given w first, hence c[3] in front: [0,
            // 0, 0, 1] becomes quat(1, 0, 0, 0), the identity.
            x = NormalizeOrIdentity(glm::quat(static_cast<float>(c[3]), static_cast<float>(c[0]),
                                              static_cast<float>(c[1]), static_cast<float>(c[2])));
        }
        return true;
    }
    e = "expected [x, y, z, w] or Euler degrees [x, y, z], got " + DescribeValue(v);
    return false;
}

bool FieldTraits<Color>::Set(Color& x, const Value& v, std::string& e) {
    if (auto p = v.As<Color>()) {
        x = *p;
        return true;
    }
    if (auto list = v.As<ValueList>(); list && (list->size() == 3 || list->size() == 4)) {
        // Starting from ones makes a three-number colour opaque: c[3] keeps its 1 when the list
        // has no alpha.
        double c[4] = {1, 1, 1, 1};
        if (!ListNumbers(*list, c, e))
            return false;
        x = Color{float(c[0]), float(c[1]), float(c[2]), float(c[3])};
        return true;
    }
    // The size is tested before the first character is read, so an empty string is no problem.
    // Another length, such as "#FFF", gets the general message at the end, while a wrong digit
    // gets the "bad colour" one.
    if (auto s = v.As<std::string>(); s && s->size() == 7 && (*s)[0] == '#') {
        unsigned rgb = 0;
        for (size_t i = 1; i < 7; ++i) {
            char ch = (*s)[i];
            int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
            if (d < 0) {
                e = "bad colour '" + *s + "'";
                return false;
            }
            // Each digit moves the earlier ones up four bits; six digits fill 24 bits, so the
            // value can't overflow.
            rgb = rgb * 16 + static_cast<unsigned>(d);
        }
        // Red is in the top byte: "#FF8000" gives 255, 128 and 0, which become 1, about 0.502 and
        // 0, with alpha 1.
        x = Color{((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1};
        return true;
    }
    e = "expected a colour [r, g, b(, a)] in 0..1 or \"#RRGGBB\", got " + DescribeValue(v);
    return false;
}

// info is null for an enum whose names were never registered: names then fail, but enum values and
// integers still work. Integers are checked against the range of int, not against the registered
// names.
bool SetEnumFromValue(const EnumInfo* info, int& out, const Value& v, std::string& e) {
    if (auto s = v.As<std::string>()) {
        if (info && info->ValueOf(*s, out))
            return true;
        e = "unknown name '" + *s + "'" + (info ? " for " + info->name : std::string(" (enum has no names)"));
        return false;
    }
    if (auto ev = v.As<EnumValue>()) {
        out = ev->value;
        return true;
    }
    if (auto i = v.As<int64_t>()) {
        // Without this test the cast would wrap: 4294967296 would silently become 0.
        if (!std::in_range<int>(*i)) {
            e = "the enum number " + std::to_string(*i) + " is out of range";
            return false;
        }
        out = static_cast<int>(*i);
        return true;
    }
    e = "expected an enum name or number, got " + DescribeValue(v);
    return false;
}

bool SetObjectRefFromValue(Handle& out, const Value& v, std::string& e) {
    if (v.IsNone()) {
        out = {};
        return true;
    }
    if (auto r = v.As<RefValue>()) {
        Entity* ent = Entity::Resolve(r->handle);
        // A handle that no longer resolves clears the field and counts as success, just like an
        // explicit none.
        if (!ent) {
            out = {};
            return true;
        }
        if (auto* obj = dynamic_cast<GameObject*>(ent)) {
            out = obj->GetHandle();
            return true;
        }
        // A component stands for the object it sits on, so the owner's handle is stored. An entity
        // that is neither object nor component falls through to the error.
        if (auto* c = dynamic_cast<Component*>(ent)) {
            out = c->gameObject().GetHandle();
            return true;
        }
    }
    e = "expected an object reference, got " + DescribeValue(v);
    return false;
}

// fits is the field's own type test, a dynamic_cast in FieldTraits<Ref<T>>. None and unresolved
// handles clear the reference, as in SetObjectRefFromValue.
bool SetComponentRefFromValue(Handle& out, const Value& v, bool (*fits)(const Component*), std::string& e) {
    if (v.IsNone()) {
        out = {};
        return true;
    }
    if (auto r = v.As<RefValue>()) {
        Entity* ent = Entity::Resolve(r->handle);
        if (!ent) {
            out = {};
            return true;
        }
        // A component that fails the test isn't rejected here; it isn't a GameObject either, so it
        // drops to the "of another type" error.
        if (auto* c = dynamic_cast<Component*>(ent); c && fits(c)) {
            out = c->GetHandle();
            return true;
        }
        // An object stands for its first component of the field's type.
        if (auto* obj = dynamic_cast<GameObject*>(ent)) {
            for (Component* c : obj->components())
                if (fits(c)) {
                    out = c->GetHandle();
                    return true;
                }
            e = "object '" + obj->Path() + "' has no component of the field's type";
            return false;
        }
        e = "the referenced component is of another type";
        return false;
    }
    e = "expected a component reference, got " + DescribeValue(v);
    return false;
}

bool SetAssetFromValue(Asset*& out, const Value& v, const char* kind, std::string& e) {
    if (v.IsNone()) {
        out = nullptr;
        return true;
    }
    if (auto a = v.As<AssetValue>()) {
        // Wrapping one side in a string_view compares the text of the kinds, not their pointers. A
        // null asset skips the test and clears the field.
        if (a->asset && std::string_view(a->asset->Kind()) != kind) {
            e = std::string("expected a ") + kind + " asset, got a " + a->asset->Kind();
            return false;
        }
        out = a->asset;
        return true;
    }
    if (auto s = v.As<std::string>()) {
        // Load receives e directly, so on failure no message is added here, and out keeps its
        // former asset.
        Asset* asset = AssetRegistry::Get().Load(kind, *s, e);
        if (!asset)
            return false;
        out = asset;
        return true;
    }
    e = std::string("expected the name of a ") + kind + ", got " + DescribeValue(v);
    return false;
}

} // namespace dz
