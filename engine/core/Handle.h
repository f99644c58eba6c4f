#pragma once
// Entities (objects and components) live in one slot table. A Ref<T> stores a slot index and the
// generation it saw; once the entity is gone the slot's generation moves on and every Ref to it
// reads as empty. No raw pointer that can dangle is ever kept across frames by game code.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace dz {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Entity {
public:
    Entity();
    // A copy is a new entity: it gets its own slot and instance id.
    Entity(const Entity&);
    Entity& operator=(const Entity&) { return *this; }
    virtual ~Entity();

    Handle GetHandle() const { return handle; }
    // Unique while the entity lives and never 0, so game code may keep 0 as "none".
    uint32_t InstanceId() const { return instanceId; }

    static Entity* Resolve(Handle h);

private:
    Handle handle;
    uint32_t instanceId;
};

namespace detail {
// While on, every Ref made empty notes its address: the registry makes one instance of each
// component type this way to find the references a clone would not remap.
extern bool refProbeOn;
void NoteRef(const void* address);
std::vector<const void*>& ProbedRefs();
} // namespace detail

template <class T> class Ref {
public:
    Ref() {
        if (detail::refProbeOn) [[unlikely]]
            detail::NoteRef(this);
    }
    Ref(std::nullptr_t) : Ref() {}
    Ref(T* p) : handle(p ? static_cast<const Entity*>(p)->GetHandle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(Entity::Resolve(handle)); }
    T* operator->() const {
        T* p = Get();
        DerefCheck(p);
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    Handle GetHandle() const { return handle; }
    static Ref FromHandle(Handle h) {
        Ref r;
        r.handle = h;
        return r;
    }
    void Reset() { handle = {}; }

private:
    static void DerefCheck(const void* p);
    Handle handle;
};

[[noreturn]] void FailEmptyRef();

template <class T> void Ref<T>::DerefCheck(const void* p) {
    if (!p)
        FailEmptyRef();
}

} // namespace dz
