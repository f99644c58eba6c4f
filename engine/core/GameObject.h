#pragma once
// A scene object: name, tag, layer, active flag, parent and children in order, a transform and
// components in order. Objects are made by the World (loading, cloning, CreateObject) and removed
// by World::Destroy at the end of the frame; game code holds them through Ref<GameObject>.

#include "engine/core/Assert.h"
#include "engine/core/Handle.h"
#include "engine/core/ObjectList.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

class Component;
class TypeInfo;
class World;

constexpr int kLayerCount = 32;
constexpr int kLayerDefault = 0;
constexpr int kLayerIgnoreRaycast = 2;
// Every layer but "Ignore Raycast".
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kLayerIgnoreRaycast);
// The 32 layer names (data/layers are fixed here; empty names are unused layers).
const std::string& LayerName(int layer);
int LayerFromName(std::string_view name); // -1 when unknown

class GameObject final : public Entity {
public:
    std::string name;
    std::string tag = "Untagged";
    Transform transform{*this};

    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *owningWorld; }
    int layer() const { return layerIndex; }
    void SetLayer(int layer);
    bool activeSelf() const { return activeFlag; }
    bool activeInHierarchy() const { return activeFlag && !inactiveAncestor && !templateObject; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Objects of a template (not in the scene) never run.
    bool IsTemplate() const { return templateObject; }
    // True from Destroy until the object goes at the end of the frame (or its delay).
    bool IsDestroyPending() const { return destroyPending; }

    // Hierarchy.
    GameObject* parent() const { return parentObject; }
    GameObject& root();
    const std::vector<GameObject*>& children() const { return childList.View(); }
    int childCount() const { return static_cast<int>(childList.size()); }
    GameObject* GetChild(int i) const;
    GameObject* FindChild(std::string_view childName) const; // a direct child by name
    // Path of names from the root: "Player/MouseControl/MainCamera".
    std::string Path() const;
    // Finds a descendant by a relative path of names ("MouseControl/MainCamera").
    GameObject* FindDescendant(std::string_view path) const;
    // Keeps the world pose unless keepWorld is false; nullptr makes it a root.
    void SetParent(GameObject* newParent, bool keepWorld = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsDescendantOf(const GameObject& other) const;

    // Components, in order.
    const std::vector<Component*>& components() const { return componentList; }
    Component* AddComponent(const TypeInfo& type);
    template <class T> T* AddComponent();
    // As AddComponent, with `init` setting its fields before it comes to life (its OnCreate and
    // OnEnable see them): a body or collider added at run time is built once, with its values.
    Component* AddComponent(const TypeInfo& type, const std::function<void(Component&)>& init);
    template <class T, class F> T* AddComponent(F&& init);
    template <class T> Ref<T> GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> Ref<T> GetComponentInParent() const;
    // The index-th component of that type (the runner's "Type#1").
    Component* GetComponent(const TypeInfo& type, int index = 0) const;
    template <class F> void ForEachInSubtree(F&& f, bool includeInactive = true);

private:
    friend class World;
    friend class ObjectList;
    friend class Transform;
    friend class Component;
    explicit GameObject(World& w);
    void PropagateActive(bool parentActive);

    World* owningWorld;
    int layerIndex = 0;
    bool activeFlag = true;
    bool inactiveAncestor = false;
    bool templateObject = false;
    bool destroyPending = false;
    bool keepOnLoad = false;
    GameObject* parentObject = nullptr;
    ObjectList childList;                  // owned
    size_t listSlot = 0;                   // where this is in its parent's list (or the roots)
    std::vector<Component*> componentList; // owned
};

template <class T> T* GameObject::AddComponent() {
    const TypeInfo* type = TypeRegistry::Get().Find(typeid(T));
    DZ_ASSERT(type, std::string("AddComponent of a type never registered (") + typeid(T).name() +
                        "): its source needs DZ_REGISTER_COMPONENT and must be linked in");
    return static_cast<T*>(AddComponent(*type));
}

template <class T, class F> T* GameObject::AddComponent(F&& init) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeid(T));
    DZ_ASSERT(type, std::string("AddComponent of a type never registered (") + typeid(T).name() +
                        "): its source needs DZ_REGISTER_COMPONENT and must be linked in");
    return static_cast<T*>(AddComponent(*type, [&init](Component& c) { init(static_cast<T&>(c)); }));
}

template <class T> Ref<T> GameObject::GetComponent() const {
    for (Component* c : componentList)
        if (T* t = dynamic_cast<T*>(c))
            return Ref<T>(t);
    return {};
}

template <class T> void GameObject::GetComponents(std::vector<T*>& out) const {
    for (Component* c : componentList)
        if (T* t = dynamic_cast<T*>(c))
            out.push_back(t);
}

template <class T> Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !templateObject)
        return {};
    if (Ref<T> r = GetComponent<T>())
        return r;
    for (GameObject* c : childList)
        if (includeInactive || c->activeSelf())
            if (Ref<T> r = c->GetComponentInChildren<T>(includeInactive))
                return r;
    return {};
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf())
        return;
    GetComponents<T>(out);
    for (GameObject* c : childList)
        c->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T> Ref<T> GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parentObject)
        if (Ref<T> r = o->GetComponent<T>())
            return r;
    return {};
}

template <class F> void GameObject::ForEachInSubtree(F&& f, bool includeInactive) {
    if (!includeInactive && !activeSelf())
        return;
    f(*this);
    for (size_t i = 0; i < childList.size(); ++i)
        childList[i]->ForEachInSubtree(f, includeInactive);
}

} // namespace dz
