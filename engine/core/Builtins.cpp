// The object itself and its transform, reachable through reflection as the pseudo components
// "GameObject" and "Transform" (for scene data, the scenario runner and the state hash).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace dz {
namespace {

// Registers both types from its constructor. The pseudo flag makes GameObject::AddComponent refuse
// them and lets FieldTarget resolve them without searching the component list.
struct BuiltinRegistrar {
    BuiltinRegistrar() {
        TypeInfo& go = TypeRegistry::Get().Add("GameObject", typeid(GameObject));
        go.pseudo = true;
        TypeBuilder<GameObject> g(go);
        g.Property<std::string>(
            "name", [](const GameObject& o) { return o.name; },
            [](GameObject& o, const std::string& v) { o.name = v; });
        g.Property<std::string>(
            "tag", [](const GameObject& o) { return o.tag; },
            [](GameObject& o, const std::string& v) { o.tag = v; });
        // An out-of-range number, such as 40, is logged by SetLayer and the old layer stays.
        g.Property<int>(
            "layer", [](const GameObject& o) { return o.layer(); },
            [](GameObject& o, const int& v) { o.SetLayer(v); });
        // Reads the object's own flag, but writes through SetActive so that the cached state of
        // the subtree and the world follow.
        g.Property<bool>(
            "active", [](const GameObject& o) { return o.activeSelf(); },
            [](GameObject& o, const bool& v) { o.SetActive(v); });
        // Has no setter because the value is worked out from the object's own flag, its ancestors
        // and whether it belongs to a template.
        g.Property<bool>(
            "activeInHierarchy", [](const GameObject& o) { return o.activeInHierarchy(); }, nullptr);

        TypeInfo& tr = TypeRegistry::Get().Add("Transform", typeid(Transform));
        tr.pseudo = true;
        TypeBuilder<Transform> t(tr);
        t.Property<glm::vec3>(
            "position", [](const Transform& x) { return x.position(); },
            [](Transform& x, const glm::vec3& v) { x.SetPosition(v); });
        t.Property<glm::quat>(
            "rotation", [](const Transform& x) { return x.rotation(); },
            [](Transform& x, const glm::quat& v) { x.SetRotation(v); });
        t.Property<glm::vec3>(
            "eulerAngles", [](const Transform& x) { return x.eulerAngles(); },
            [](Transform& x, const glm::vec3& v) { x.SetEulerAngles(v); });
        t.Property<glm::vec3>(
            "localPosition", [](const Transform& x) { return x.localPosition(); },
            [](Transform& x, const glm::vec3& v) { x.SetLocalPosition(v); });
        t.Property<glm::quat>(
            "localRotation", [](const Transform& x) { return x.localRotation(); },
            [](Transform& x, const glm::quat& v) { x.SetLocalRotation(v); });
        t.Property<glm::vec3>(
            "localEulerAngles", [](const Transform& x) { return x.localEulerAngles(); },
            [](Transform& x, const glm::vec3& v) { x.SetLocalEulerAngles(v); });
        t.Property<glm::vec3>(
            "localScale", [](const Transform& x) { return x.localScale(); },
            [](Transform& x, const glm::vec3& v) { x.SetLocalScale(v); });
    }
};

// Constructing this object during static initialization is what performs the registration.
BuiltinRegistrar builtinRegistrar;

} // namespace

// Turns a type and an index into the address its field accessors work on, or null when there is no
// such target. The component output, when given, is cleared first and set only for a real
// component, so a caller can tell those from the two pseudo types.
void* FieldTarget(GameObject& object, const TypeInfo& type, int index, Component** component) {
    if (component)
        *component = nullptr;
    // An object is a single GameObject with a single Transform, so an index other than 0 finds
    // nothing.
    if (type.name == "GameObject" && type.pseudo)
        return index == 0 ? &object : nullptr;
    if (type.name == "Transform" && type.pseudo)
        return index == 0 ? &object.transform : nullptr;
    Component* c = object.GetComponent(type, index);
    if (!c)
        return nullptr;
    if (component)
        *component = c;
    // The target function casts Component down to the registered type before the address becomes a
    // void pointer, since the two addresses can differ under multiple inheritance.
    return c->Type().target(c);
}

} // namespace dz
