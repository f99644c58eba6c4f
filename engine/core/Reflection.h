#pragma once
// The one registry of component types: each type registers its name, its fields (name, type,
// default) and its message receivers once, in its own source file:
//
//     void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
//         DZ_FIELDS(t, mass, drag, useGravity); // in data order
//         t.Message("ApplyDamage", &Rigidbody::ApplyDamage);
//     }
//
// Which part is for game code: TypeBuilder (Field, DZ_FIELDS, Property, InternalRef,
// ScratchRefs, Message), DZ_REGISTER_COMPONENT, DZ_REGISTER_ENUM, TypeRegistry::Find. The rest
// (FieldInfo's accessors, Receiver::call, StartRoutineFromMessage, CheckRefsReflected) is the
// engine's own: the loader, cloning, the runner and the state hash use it.
//     DZ_REGISTER_COMPONENT(Rigidbody)
//
// The scene loader, cloning, the scenario runner and the state hash all read it.

#include "engine/core/Handle.h"
#include "engine/core/Message.h"
#include "engine/core/Routine.h"
#include "engine/core/Value.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dz {

class Component;
class GameObject;
class TypeInfo;

template <class T> class AssetRef;

enum class FieldType : uint8_t {
    Bool,
    Int,
    Float,
    Double,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    AssetRef,
    Array
};
const char* FieldTypeName(FieldType t);

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const std::string* NameOf(int v) const;
    bool ValueOf(std::string_view n, int& out) const;
};

// Enum names are registered once: DZ_REGISTER_ENUM(FireModeGun, {"Single", 0}, {"Auto", 1}).
template <class E> struct EnumRegistration { static inline EnumInfo* info = nullptr; };

struct FieldDesc {
    FieldType type = FieldType::Int;
    const EnumInfo* (*enumInfo)() = nullptr;             // Enum, looked up late (registration order)
    bool (*isComponentType)(const Component*) = nullptr; // ComponentRef: does it fit the field?
    std::string refTypeName;                             // ComponentRef: for messages
    std::string assetKind;                               // AssetRef
    std::shared_ptr<FieldDesc> element;                  // Array
};

// Maps handles inside a cloned hierarchy to their copies.
using HandleRemap = std::function<Handle(Handle)>;

struct FieldInfo {
    std::string name;
    FieldDesc desc;
    bool readOnly = false;
    // A string field holding a message's name (a button's handler, a bullet's damage message):
    // the loader checks that some registered type receives it.
    bool namesMessage = false;
    std::function<Value(const void* target)> get;
    // Returns false and fills error when the value does not fit the field.
    std::function<bool(void* target, const Value& value, std::string& error)> set;
    // Only for fields holding references: rewrites them through the remap.
    std::function<void(void* target, const HandleRemap&)> remap;
    // Only for fields holding one reference: where it lives in the target, so the registry can
    // tell reflected references from ones a clone would copy unchanged.
    std::function<const void*(const void* target)> refAddress;
};

// An operation a type offers by name (the runner's `call`, the console): its parameters in field
// types, so arguments come in the scene-data encoding.
struct OperationInfo {
    std::string name;
    std::vector<FieldDesc> params;
    // Returns false with error when an argument does not fit its parameter (nothing is called).
    std::function<bool(Component& self, void* target, const std::vector<Value>& args, std::string& error)>
        invoke;
};

// Which lifecycle calls a type overrides, so the frame loop calls only those.
enum HookBits : uint32_t {
    HookFixedStep = 1u << 0,
    HookUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    HookMoverHit = 1u << 3, // a mover skips gathering its hits when nothing on its object takes them
};

class TypeInfo {
public:
    std::string name;
    std::type_index typeId = typeid(void);
    uint32_t hooks = 0;
    // Pseudo types ("GameObject", "Transform") are fields of the object itself, not components.
    bool pseudo = false;
    std::vector<FieldInfo> fields;
    // References kept outside the data (caches found at run time, base members the type does not
    // use): not loaded, saved or probed, but remapped on clone like fields.
    std::vector<FieldInfo> internalRefs;
    // Members holding Refs that are scratch, rewritten before every use (the last ground hit):
    // left as they are on clone. Each gives its address and size in a target.
    struct ScratchMember {
        std::function<const void*(const void* target)> address;
        size_t size = 0;
    };
    std::vector<ScratchMember> scratchRefs;
    // Values read from outside (a body's velocity, the clip playing): not data, not hashed.
    std::vector<FieldInfo> readouts;
    // The type's static fields (the running instance, the panel shown); get/set take no target.
    std::vector<FieldInfo> statics;
    std::vector<OperationInfo> operations;
    std::vector<Receiver> receivers;

    std::function<Component*()> create;
    std::function<Component*(const Component&)> copy;
    // The address that field accessors take for this type, from a component of it.
    std::function<void*(Component*)> target;
    std::function<bool(const Component*)> isInstance;

    const FieldInfo* FindField(std::string_view n) const;
    const FieldInfo* FindReadout(std::string_view n) const;
    const FieldInfo* FindStatic(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    const Receiver* FindReceiver(MessageId id) const {
        for (const Receiver& r : receivers)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    TypeInfo& Add(std::string name, std::type_index id);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index id) const;
    const std::vector<TypeInfo*>& All() const { return ordered; }
    // Whether any registered type has a receiver for the message (by name; false when nothing
    // ever interned it).
    bool AnyTypeReceives(std::string_view message) const;

private:
    std::vector<std::unique_ptr<TypeInfo>> owned;
    std::vector<TypeInfo*> ordered;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byId;
};

// ---- field traits: C++ type -> field description and value conversion ----

template <class T> struct FieldTraits;

bool ConvertNumber(const Value& v, double& out, std::string& error);
std::string DescribeValue(const Value& v);

#define DZ_SIMPLE_FIELD(CppType, Kind)                                                                       \
    template <> struct FieldTraits<CppType> {                                                                \
        static FieldDesc Desc() { return FieldDesc{FieldType::Kind, nullptr, nullptr, {}, {}, nullptr}; }    \
        static Value Get(const CppType& x) { return Value(x); }                                              \
        static bool Set(CppType& x, const Value& v, std::string& e);                                         \
    };
DZ_SIMPLE_FIELD(bool, Bool)
DZ_SIMPLE_FIELD(std::string, String)
DZ_SIMPLE_FIELD(glm::vec2, Vec2)
DZ_SIMPLE_FIELD(glm::vec3, Vec3)
DZ_SIMPLE_FIELD(glm::vec4, Vec4)
DZ_SIMPLE_FIELD(glm::quat, Quat)
DZ_SIMPLE_FIELD(Color, Color)
#undef DZ_SIMPLE_FIELD

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct FieldTraits<T> {
    static FieldDesc Desc() { return FieldDesc{FieldType::Int, nullptr, nullptr, {}, {}, nullptr}; }
    static Value Get(const T& x) { return Value(static_cast<int64_t>(x)); }
    static bool Set(T& x, const Value& v, std::string& e) {
        // A whole number is compared as one, so values near the ends of a 64-bit field are exact.
        if (auto i = v.As<int64_t>()) {
            if (!std::in_range<T>(*i)) {
                e = "the number " + std::to_string(*i) + " is out of range for this field";
                return false;
            }
            x = static_cast<T>(*i);
            return true;
        }
        double d;
        if (!ConvertNumber(v, d, e))
            return false;
        // Bounds as powers of two, exact in a double: [min, max + 1).
        const double lo = static_cast<double>(std::numeric_limits<T>::min());
        const double hi = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
        if (!(d >= lo && d < hi)) {
            e = "the number " + std::to_string(d) + " is out of range for this field";
            return false;
        }
        x = static_cast<T>(d);
        return true;
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct FieldTraits<T> {
    static FieldDesc Desc() {
        return FieldDesc{std::is_same_v<T, float> ? FieldType::Float : FieldType::Double,
                         nullptr,
                         nullptr,
                         {},
                         {},
                         nullptr};
    }
    static Value Get(const T& x) { return Value(x); }
    static bool Set(T& x, const Value& v, std::string& e) {
        double d;
        if (!ConvertNumber(v, d, e))
            return false;
        // Checked before narrowing: 1e308 in a float would become infinity.
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
            e = "the number " + std::to_string(d) + " is out of range for this field";
            return false;
        }
        x = static_cast<T>(d);
        return true;
    }
};

bool SetEnumFromValue(const EnumInfo* info, int& out, const Value& v, std::string& e);

template <class T>
requires std::is_enum_v<T>
struct FieldTraits<T> {
    static FieldDesc Desc() {
        return FieldDesc{FieldType::Enum,
                         [] { return static_cast<const EnumInfo*>(EnumRegistration<T>::info); },
                         nullptr,
                         {},
                         {},
                         nullptr};
    }
    static Value Get(const T& x) { return Value(EnumValue{static_cast<int>(x)}); }
    static bool Set(T& x, const Value& v, std::string& e) {
        int n;
        if (!SetEnumFromValue(EnumRegistration<T>::info, n, v, e))
            return false;
        x = static_cast<T>(n);
        return true;
    }
};

class GameObject;
bool SetObjectRefFromValue(Handle& out, const Value& v, std::string& e);
bool SetComponentRefFromValue(Handle& out, const Value& v, bool (*fits)(const Component*), std::string& e);

template <class T> struct FieldTraits<Ref<T>> {
    static bool Fits(const Component* c);
    static FieldDesc Desc() {
        if constexpr (std::is_same_v<T, GameObject>)
            return FieldDesc{FieldType::ObjectRef, nullptr, nullptr, {}, {}, nullptr};
        else
            return FieldDesc{FieldType::ComponentRef, nullptr, &Fits, typeid(T).name(), {}, nullptr};
    }
    static Value Get(const Ref<T>& x) { return Value(RefValue{x.Get() ? x.GetHandle() : Handle{}}); }
    static bool Set(Ref<T>& x, const Value& v, std::string& e) {
        Handle h;
        bool ok;
        if constexpr (std::is_same_v<T, GameObject>)
            ok = SetObjectRefFromValue(h, v, e);
        else
            ok = SetComponentRefFromValue(h, v, &Fits, e);
        if (ok)
            x = Ref<T>::FromHandle(h);
        return ok;
    }
    static void Remap(Ref<T>& x, const HandleRemap& m) { x = Ref<T>::FromHandle(m(x.GetHandle())); }
};

template <class T> struct FieldTraits<std::vector<T>> {
    static FieldDesc Desc() {
        FieldDesc d{
            FieldType::Array, nullptr, nullptr, {}, {}, std::make_shared<FieldDesc>(FieldTraits<T>::Desc())};
        return d;
    }
    static Value Get(const std::vector<T>& xs) {
        ValueList out;
        out.reserve(xs.size());
        for (const T& x : xs)
            out.push_back(FieldTraits<T>::Get(x));
        return Value(std::move(out));
    }
    static bool Set(std::vector<T>& xs, const Value& v, std::string& e) {
        const ValueList* list = v.As<ValueList>();
        if (!list) {
            e = "expected an array, got " + DescribeValue(v);
            return false;
        }
        std::vector<T> out(list->size());
        for (size_t i = 0; i < list->size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                if (!FieldTraits<bool>::Set(b, (*list)[i], e))
                    return false;
                out[i] = b;
            } else if (!FieldTraits<T>::Set(out[i], (*list)[i], e)) {
                e = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        xs = std::move(out);
        return true;
    }
};

template <class T> struct IsRefField : std::false_type {};
template <class T> struct IsRefField<Ref<T>> : std::true_type {};
template <class T> struct IsRefField<std::vector<Ref<T>>> : std::true_type {};

// ---- the builder used inside each type's Reflect ----

template <class T> class TypeBuilder {
public:
    using Type = T;
    explicit TypeBuilder(TypeInfo& info) : info(info) {}

    template <class C, class F> TypeBuilder& Field(std::string name, F C::*member) {
        info.fields.push_back(MakeField(std::move(name), member));
        return *this;
    }

    // A Ref (or list of them) that is not data; see TypeInfo::internalRefs.
    template <class C, class F> TypeBuilder& InternalRef(F C::*member) {
        static_assert(IsRefField<F>::value, "InternalRef takes a Ref or a list of Refs");
        info.internalRefs.push_back(MakeField({}, member));
        return *this;
    }

    // Marks an already registered string field as naming a message (FieldInfo::namesMessage).
    TypeBuilder& NamesMessage(std::string_view field) {
        for (FieldInfo& f : info.fields)
            if (f.name == field)
                f.namesMessage = true;
        return *this;
    }

    // A value read from outside; see TypeInfo::readouts.
    template <class F> TypeBuilder& Readout(std::string name, std::function<F(const T&)> getter) {
        FieldInfo f;
        f.name = std::move(name);
        f.desc = FieldTraits<F>::Desc();
        f.readOnly = true;
        f.get = [getter](const void* t) { return FieldTraits<F>::Get(getter(*static_cast<const T*>(t))); };
        std::string fieldName = f.name;
        f.set = [fieldName](void*, const Value&, std::string& e) {
            e = "'" + fieldName + "' can be read, not set";
            return false;
        };
        info.readouts.push_back(std::move(f));
        return *this;
    }

    // A static field of the type; see TypeInfo::statics.
    template <class F> TypeBuilder& Static(std::string name, F* address) {
        FieldInfo f;
        f.name = std::move(name);
        f.desc = FieldTraits<F>::Desc();
        f.get = [address](const void*) { return FieldTraits<F>::Get(*address); };
        f.set = [address](void*, const Value& v, std::string& e) {
            return FieldTraits<F>::Set(*address, v, e);
        };
        info.statics.push_back(std::move(f));
        return *this;
    }

    // An operation callable by name with arguments of field types. A routine it returns runs as
    // one of the component's own, as if the game had started it.
    template <class C, class R, class... A> TypeBuilder& Operation(std::string name, R (C::*method)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        return AddOperation<R, A...>(std::move(name), method);
    }
    template <class C, class R, class... A>
    TypeBuilder& Operation(std::string name, R (C::*method)(A...) const) {
        static_assert(std::is_base_of_v<C, T>);
        return AddOperation<R, A...>(std::move(name), method);
    }

    // A member holding Refs that is rewritten before every use; see TypeInfo::scratchRefs.
    template <class C, class F> TypeBuilder& ScratchRefs(F C::*member) {
        info.scratchRefs.push_back(
            {[member](const void* t) -> const void* { return &(static_cast<const T*>(t)->*member); },
             sizeof(F)});
        return *this;
    }

    template <class C, class F> static FieldInfo MakeField(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.desc = FieldTraits<F>::Desc();
        f.get = [member](const void* t) { return FieldTraits<F>::Get(static_cast<const T*>(t)->*member); };
        f.set = [member](void* t, const Value& v, std::string& e) {
            return FieldTraits<F>::Set(static_cast<T*>(t)->*member, v, e);
        };
        if constexpr (IsRefField<F>::value) {
            f.remap = [member](void* t, const HandleRemap& m) {
                F& field = static_cast<T*>(t)->*member;
                if constexpr (requires { field.size(); }) {
                    for (auto& r : field)
                        FieldTraits<std::remove_cvref_t<decltype(r)>>::Remap(r, m);
                } else {
                    FieldTraits<F>::Remap(field, m);
                }
            };
            if constexpr (!requires(F & x) { x.size(); })
                f.refAddress = [member](const void* t) -> const void* {
                    return &(static_cast<const T*>(t)->*member);
                };
        }
        return f;
    }

    // A field read and written through functions (derived values such as Euler angles).
    template <class F>
    TypeBuilder& Property(std::string name, std::function<F(const T&)> getter,
                          std::function<void(T&, const F&)> setter) {
        FieldInfo f;
        f.name = std::move(name);
        f.desc = FieldTraits<F>::Desc();
        f.readOnly = !setter;
        f.get = [getter](const void* t) { return FieldTraits<F>::Get(getter(*static_cast<const T*>(t))); };
        if (setter) {
            f.set = [setter](void* t, const Value& v, std::string& e) {
                F x{};
                if (!FieldTraits<F>::Set(x, v, e))
                    return false;
                setter(*static_cast<T*>(t), x);
                return true;
            };
        } else {
            std::string fieldName = f.name;
            f.set = [fieldName](void*, const Value&, std::string& e) {
                e = "field '" + fieldName + "' is read-only";
                return false;
            };
        }
        info.fields.push_back(std::move(f));
        return *this;
    }

    // A message receiver (or a method callable by animation events and the console). The method
    // takes nothing, one number (int, float or double) or an array of floats, and may be a routine.
    template <class C, class R, class... A>
    TypeBuilder& Message(std::string_view name, R (C::*method)(A...)) {
        return Message(InternMessage(name), method);
    }
    template <class C, class R, class... A> TypeBuilder& Message(MessageId id, R (C::*method)(A...)) {
        static_assert(sizeof...(A) <= 1, "a receiver takes at most one parameter");
        Receiver r;
        r.id = id;
        r.routine = std::is_same_v<R, Routine>;
        r.param = ParamKind<A...>();
        r.call = [method](Component& self, void* target, const MessageArg& arg) {
            T* obj = static_cast<T*>(target);
            if constexpr (std::is_same_v<R, Routine>) {
                StartRoutineFromMessage(self, Invoke(obj, method, arg));
            } else {
                Invoke(obj, method, arg);
            }
        };
        for (Receiver& existing : info.receivers)
            if (existing.id == r.id) {
                existing = std::move(r);
                return *this;
            }
        info.receivers.push_back(std::move(r));
        return *this;
    }

private:
    template <class R, class... A, class M> TypeBuilder& AddOperation(std::string name, M method) {
        OperationInfo op;
        op.name = std::move(name);
        op.params = {FieldTraits<std::remove_cvref_t<A>>::Desc()...};
        op.invoke = [method](Component& self, void* target, const std::vector<Value>& args, std::string& e) {
            return CallWithValues<R, A...>(self, static_cast<T*>(target), method, args, e,
                                           std::index_sequence_for<A...>{});
        };
        for (OperationInfo& existing : info.operations)
            if (existing.name == op.name) {
                existing = std::move(op);
                return *this;
            }
        info.operations.push_back(std::move(op));
        return *this;
    }
    template <class R, class... A, class M, size_t... I>
    static bool CallWithValues(Component& self, T* obj, M method, const std::vector<Value>& args,
                               std::string& e, std::index_sequence<I...>) {
        if (args.size() != sizeof...(A)) {
            e = "takes " + std::to_string(sizeof...(A)) + " argument" + (sizeof...(A) == 1 ? "" : "s") +
                ", got " + std::to_string(args.size());
            return false;
        }
        std::tuple<std::remove_cvref_t<A>...> values;
        if (!(SetArgument(std::get<I>(values), args[I], I, e) && ...))
            return false;
        if constexpr (std::is_same_v<R, Routine>)
            StartRoutineFromMessage(self, (obj->*method)(std::get<I>(values)...));
        else
            (void)(obj->*method)(std::get<I>(values)...);
        return true;
    }
    template <class P> static bool SetArgument(P& out, const Value& v, size_t index, std::string& e) {
        if (FieldTraits<P>::Set(out, v, e))
            return true;
        e = "argument " + std::to_string(index + 1) + ": " + e;
        return false;
    }

    template <class... A> static constexpr ArgKind ParamKind() {
        if constexpr (sizeof...(A) == 0) {
            return ArgKind::None;
        } else {
            using P = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<P, std::vector<float>> || std::is_same_v<P, std::span<const float>>)
                return ArgKind::FloatArray;
            else if constexpr (std::is_same_v<P, double>)
                return ArgKind::Double;
            else if constexpr (std::is_floating_point_v<P>)
                return ArgKind::Float;
            else
                return ArgKind::Int;
        }
    }
    template <class C, class R, class... A>
    static R Invoke(T* obj, R (C::*method)(A...), const MessageArg& arg) {
        if constexpr (sizeof...(A) == 0) {
            return (obj->*method)();
        } else {
            using P = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<P, std::vector<float>>)
                return (obj->*method)(std::vector<float>(arg.array.begin(), arg.array.end()));
            else if constexpr (std::is_same_v<P, std::span<const float>>)
                return (obj->*method)(arg.array);
            else if constexpr (std::is_same_v<P, double>)
                return (obj->*method)(arg.AsDouble());
            else if constexpr (std::is_floating_point_v<P>)
                return (obj->*method)(arg.AsFloat());
            else
                return (obj->*method)(static_cast<P>(arg.AsInt()));
        }
    }
    TypeInfo& info;
};

// The address a type's field accessors take on this object: the object itself for "GameObject",
// its transform for "Transform", else the index-th component of the type (nullptr if none).
void* FieldTarget(GameObject& object, const TypeInfo& type, int index = 0, Component** component = nullptr);

// Internal: starts a routine returned by a message receiver; it belongs to the component the
// receiver was called for. Game code uses SendMessage or StartReceiverRoutine.
void StartRoutineFromMessage(Component& receiver, Routine r);

// Internal: refuses (DZ_ASSERT) a type whose instance holds a Ref that no field reflects, since a
// clone would copy it unchanged and point at the original's target. refs are the addresses of
// the Refs made while constructing instance.
void CheckRefsReflected(const TypeInfo& type, const void* instance, size_t size,
                        const std::vector<const void*>& refs);

template <class T> bool FieldTraits<Ref<T>>::Fits(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
}

template <class T> void RegisterComponentType(const char* name);

template <class T> struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) { RegisterComponentType<T>(name); }
};

template <class E> struct EnumRegistrar {
    EnumRegistrar(const char* name, std::initializer_list<std::pair<const char*, int>> values) {
        static EnumInfo info;
        info.name = name;
        for (auto& [n, v] : values)
            info.values.emplace_back(n, v);
        EnumRegistration<E>::info = &info;
    }
};

} // namespace dz

#define DZ_CONCAT_INNER(a, b) a##b
#define DZ_CONCAT(a, b) DZ_CONCAT_INNER(a, b)
// In the component's .cpp, at namespace scope.
#define DZ_REGISTER_COMPONENT(Type)                                                                          \
    static ::dz::ComponentRegistrar<Type> DZ_CONCAT(dzComponentRegistrar_, __LINE__){#Type};
// Fields named once, in data order: DZ_FIELDS(t, mass, drag, useGravity) inside Reflect(t) is
// t.Field("mass", &T::mass); t.Field("drag", &T::drag); ... for the builder's type T.
#define DZ_FIELD(builder, member)                                                                            \
    (builder).Field(#member, &std::remove_reference_t<decltype(builder)>::Type::member)
#define DZ_FIELDS(builder, ...) __VA_OPT__(DZ_FOR_EACH_EXPAND(DZ_FIELDS_STEP(builder, __VA_ARGS__)))
#define DZ_FIELDS_STEP(builder, member, ...)                                                                 \
    DZ_FIELD(builder, member);                                                                               \
    __VA_OPT__(DZ_FIELDS_AGAIN DZ_FOR_EACH_PARENS(builder, __VA_ARGS__))
#define DZ_FIELDS_AGAIN() DZ_FIELDS_STEP
#define DZ_FOR_EACH_PARENS ()
// Rescans enough for 256 members.
#define DZ_FOR_EACH_EXPAND(...)                                                                              \
    DZ_FOR_EACH_EXPAND4(DZ_FOR_EACH_EXPAND4(DZ_FOR_EACH_EXPAND4(DZ_FOR_EACH_EXPAND4(__VA_ARGS__))))
#define DZ_FOR_EACH_EXPAND4(...)                                                                             \
    DZ_FOR_EACH_EXPAND3(DZ_FOR_EACH_EXPAND3(DZ_FOR_EACH_EXPAND3(DZ_FOR_EACH_EXPAND3(__VA_ARGS__))))
#define DZ_FOR_EACH_EXPAND3(...)                                                                             \
    DZ_FOR_EACH_EXPAND2(DZ_FOR_EACH_EXPAND2(DZ_FOR_EACH_EXPAND2(DZ_FOR_EACH_EXPAND2(__VA_ARGS__))))
#define DZ_FOR_EACH_EXPAND2(...)                                                                             \
    DZ_FOR_EACH_EXPAND1(DZ_FOR_EACH_EXPAND1(DZ_FOR_EACH_EXPAND1(DZ_FOR_EACH_EXPAND1(__VA_ARGS__))))
#define DZ_FOR_EACH_EXPAND1(...) __VA_ARGS__
#define DZ_REGISTER_ENUM(Type, ...)                                                                          \
    static ::dz::EnumRegistrar<Type> DZ_CONCAT(dzEnumRegistrar_, __LINE__){#Type, {__VA_ARGS__}};
