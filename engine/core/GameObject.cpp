/*
 * Keeps the object tree consistent: parent links, sibling order, active state and component lists.
 * Each object caches in inactiveAncestor whether it sits under something inactive, so
 * activeInHierarchy() needs no walk upward. SetActive and SetParent refresh that cache down the
 * subtree first and then tell the world, if the object's own result changed. Objects without a
 * parent are listed by the world, template roots apart from scene roots.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>
#include <array>

namespace dz {
namespace {

const std::array<std::string, kLayerCount>& LayerNames() {
    static const std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Weapon";
        n[9] = "Ground";
        return n;
    }();
    return names;
}

} // namespace

// The reference points to static storage, so it stays valid; an index out of range gives an empty
// name.
const std::string& LayerName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < kLayerCount ? LayerNames()[layer] : none;
}

int LayerFromName(std::string_view name) {
    // Unused slots hold empty names, so without this check an empty name would match slot 3, the
    // first one left unset.
    if (name.empty())
        return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (LayerNames()[i] == name)
            return i;
    return -1;
}

GameObject::GameObject(World& w) : owningWorld(&w) {}

// Deletes what the object owns. OnDestroy is not called here and the object is not unlinked from
// its parent, and both lists must stay unchanged while the loops run.
GameObject::~GameObject() {
    for (Component* c : componentList)
        delete c;
    for (GameObject* child : childList)
        delete child;
}

void GameObject::SetLayer(int layer) {
    // A layer is also a bit position in 32-bit masks such as kDefaultRaycastLayers, so it has to
    // stay within 0 to 31.
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("layer " + std::to_string(layer) + " for " + Path() + " is outside 0..31; kept " +
                   std::to_string(layerIndex));
        return;
    }
    layerIndex = layer;
}

void GameObject::SetActive(bool active) {
    if (activeFlag == active)
        return;
    // Under an inactive parent both readings are false: the flag is stored, but the world is not
    // told.
    const bool before = activeInHierarchy();
    activeFlag = active;
    const bool after = activeInHierarchy();
    PropagateActive(activeFlag && !inactiveAncestor);
    if (before != after)
        owningWorld->OnHierarchyActiveChanged(*this, after);
}

// Takes whether this object is active, and passes each child's own result further down. With A on,
// B off and C on in a chain, switching A on again clears B's inactiveAncestor but leaves C's set,
// because B is still off.
void GameObject::PropagateActive(bool selfActiveInHierarchy) {
    for (GameObject* child : childList) {
        child->inactiveAncestor = !selfActiveInHierarchy;
        child->PropagateActive(selfActiveInHierarchy && child->activeFlag);
    }
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parentObject)
        o = o->parentObject;
    return *o;
}

GameObject* GameObject::GetChild(int i) const {
    return i >= 0 && i < static_cast<int>(childList.size()) ? childList[i] : nullptr;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (GameObject* c : childList)
        if (c->name == childName)
            return c;
    return nullptr;
}

std::string GameObject::Path() const {
    if (!parentObject)
        return name;
    return parentObject->Path() + "/" + name;
}

// Follows one name per step: "a/b" looks up "a", then "b" below it. An empty path returns this
// object. Where siblings share a name the first is taken without backtracking, so the path fails
// if only the second has the next part.
GameObject* GameObject::FindDescendant(std::string_view path) const {
    const GameObject* o = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        o = o->FindChild(part);
        if (!o)
            return nullptr;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(o);
}

// An object counts as its own descendant, which is how SetParent also refuses to put an object
// under itself.
bool GameObject::IsDescendantOf(const GameObject& other) const {
    for (const GameObject* o = this; o; o = o->parentObject)
        if (o == &other)
            return true;
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parentObject)
        return;
    // Refuses a parent from the object's own subtree, which would close a loop, and any move
    // between templates and the scene.
    if (newParent && (newParent->IsDescendantOf(*this) || newParent->templateObject != templateObject)) {
        Log::Error("cannot parent " + Path() + " under " + newParent->Path());
        return;
    }
    // Read before relinking, because afterwards the world pose would be worked out from the new
    // parent.
    const glm::vec3 worldPos = transform.position();
    const glm::quat worldRot = transform.rotation();
    const glm::vec3 worldScale = transform.lossyScale();
    const bool before = activeInHierarchy();

    // Detached while parentObject still names the old parent.
    owningWorld->DetachFromParent(*this);
    parentObject = newParent;
    if (newParent)
        newParent->childList.push_back(this);
    else
        (templateObject ? owningWorld->templateRoots : owningWorld->roots).push_back(this);

    if (keepWorld) {
        transform.SetRotation(worldRot);
        transform.SetPosition(worldPos);
        glm::vec3 parentScale = newParent ? newParent->transform.lossyScale() : glm::vec3(1.0f);
        glm::vec3 s = transform.localScale();
        // Divides per axis: a world scale of 2 under a parent scaled 4 becomes 0.5. Where the
        // parent's scale is 0, the local value stays, which avoids dividing by zero.
        for (int i = 0; i < 3; ++i)
            s[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : s[i];
        transform.SetLocalScale(s);
    } else {
        // The local values stay, but the world pose now follows another parent.
        transform.MarkChanged();
    }
    inactiveAncestor = newParent && !newParent->activeInHierarchy();
    PropagateActive(activeFlag && !inactiveAncestor);
    owningWorld->MarkStructureChanged();
    const bool after = activeInHierarchy();
    if (before != after)
        owningWorld->OnHierarchyActiveChanged(*this, after);
}

int GameObject::SiblingIndex() const {
    const auto& list = parentObject ? parentObject->childList
                                    : (templateObject ? owningWorld->templateRoots : owningWorld->roots);
    return list.IndexOf(this);
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parentObject ? parentObject->childList
                              : (templateObject ? owningWorld->templateRoots : owningWorld->roots);
    if (list.IndexOf(this) < 0)
        return;
    list.Move(this, index);
    owningWorld->MarkStructureChanged();
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    return AddComponent(type, {});
}

// Owner and type are set before init, so init can use them. The component is listed before
// OnCreate, so lookups made there already find it. On an inactive object OnCreate does not run
// here and created stays false.
Component* GameObject::AddComponent(const TypeInfo& type, const std::function<void(Component&)>& init) {
    if (type.pseudo || !type.create) {
        Log::Error("cannot add " + type.name + " to " + Path() + ": it is not a component type");
        return nullptr;
    }
    Component* c = type.create();
    c->owner = this;
    c->type = &type;
    if (init)
        init(*c);
    componentList.push_back(c);
    owningWorld->MarkStructureChanged();
    if (activeInHierarchy()) {
        // Set before the call so that SetEnabled used inside OnCreate already reaches the world.
        c->created = true;
        c->OnCreate();
        // Checked afresh because OnCreate may have switched off the component or its object, or
        // had it destroyed.
        if (c->enabledFlag && activeInHierarchy() && !c->destroyPending)
            owningWorld->ActivateComponent(*c);
    }
    return c;
}

// The index counts matches only, derived types included: in the list A, B, A, index 1 of type A
// gives the third component.
Component* GameObject::GetComponent(const TypeInfo& type, int index) const {
    int seen = 0;
    for (Component* c : componentList)
        if (type.isInstance && type.isInstance(c) && seen++ == index)
            return c;
    return nullptr;
}

} // namespace dz
