#pragma once
// The base of every component. The engine calls the lifecycle virtuals at the moments of the
// frame (see docs/frame-order.md); a switched-off component gets no frame calls but still gets
// named messages and physics notifications. Clones are made with the copy constructor: a type
// that holds library handles must not copy them (make them in OnCreate / OnEnable instead).

#include "engine/core/GameObject.h"
#include "engine/core/Message.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

#include <functional>
#include <memory>
#include <string_view>

namespace dz {

class Collider;
struct Collision;
struct MoverHit;

struct InvokeHandle {
    uint32_t id = 0;
    bool operator==(const InvokeHandle&) const = default;
};

class Component : public Entity {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const { return owner->transform; }
    World& world() const { return owner->world(); }
    const TypeInfo& Type() const { return *type; }

    bool enabled() const { return enabledFlag; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabledFlag && owner->activeInHierarchy(); }

    template <class T> Ref<T> GetComponent() const { return owner->GetComponent<T>(); }
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        return owner->GetComponentInChildren<T>(includeInactive);
    }
    template <class T> Ref<T> GetComponentInParent() const { return owner->GetComponentInParent<T>(); }

    // Timed routines owned by this component.
    RoutineHandle StartRoutine(Routine routine, std::string_view name = {});
    void StopRoutine(RoutineHandle handle);
    void StopRoutine(std::string_view name);
    void StopAllRoutines();

    // Delayed calls ("call X after t s", repeating when repeat > 0). They keep running while the
    // object is inactive and stop when this component is destroyed.
    InvokeHandle Invoke(std::function<void()> fn, double delay, double repeat = 0,
                        std::string_view name = {});
    void CancelInvoke(InvokeHandle h);
    void CancelInvoke(std::string_view name);
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking(InvokeHandle h) const;

    // Lifecycle.
    virtual void OnCreate() {} // at once inside loading or cloning, when the object is active
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {} // first activation, before the first frame
    virtual void OnFixedStep() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDestroy() {}
    // Physics notifications (defined by the physics module).
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnMoverHit(const MoverHit&) {}

private:
    friend class World;
    friend class GameObject;
    friend class RoutineScheduler;
    GameObject* owner = nullptr;
    const TypeInfo* type = nullptr;
    bool enabledFlag = true;
    bool created = false;       // OnCreate ran
    bool enabledCalled = false; // OnEnable ran without a matching OnDisable
    bool started = false;
    bool startQueued = false;
    bool destroyPending = false;
    // Live routines it owns or whose method it runs: removing or deactivating an object looks
    // through the routine store only when some component of it has any.
    uint32_t routineRefs = 0;
};

template <class T> void RegisterComponentType(const char* name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = TypeRegistry::Get().Add(name, typeid(T));
    info.create = [] {
        // The first instance is made with the Ref probe on: a Ref no field reflects is refused.
        static bool refsChecked = false;
        if (refsChecked)
            return static_cast<Component*>(new T());
        refsChecked = true;
        detail::ProbedRefs().clear();
        detail::refProbeOn = true;
        // Held until the check passes: a refused type's probe instance must not leak when the
        // assert handler throws.
        std::unique_ptr<T> made(new T());
        detail::refProbeOn = false;
        std::vector<const void*> refs;
        refs.swap(detail::ProbedRefs());
        CheckRefsReflected(*TypeRegistry::Get().Find(typeid(T)), made.get(), sizeof(T), refs);
        return static_cast<Component*>(made.release());
    };
    info.copy = [](const Component& src) {
        return static_cast<Component*>(new T(static_cast<const T&>(src)));
    };
    info.target = [](Component* c) { return static_cast<void*>(static_cast<T*>(c)); };
    info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    if constexpr (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>)
        info.hooks |= HookFixedStep;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>)
        info.hooks |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>)
        info.hooks |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnMoverHit), void (Component::*)(const MoverHit&)>)
        info.hooks |= HookMoverHit;
    TypeBuilder<T> builder(info);
    if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); })
        T::Reflect(builder);
}

} // namespace dz
