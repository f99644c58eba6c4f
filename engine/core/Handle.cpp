/*
 * Entities enter one shared slot table when constructed and leave it when destroyed. A handle
 * pairs a slot index with the generation the slot had then, and Resolve returns the entity only
 * while the two still match. Freed slots are reused, so the generation is what tells an old handle
 * from a new one.
 */
#include "engine/core/Handle.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace dz {

namespace detail {
bool refProbeOn = false;
std::vector<const void*>& ProbedRefs() {
    static std::vector<const void*> refs;
    return refs;
}
void NoteRef(const void* address) {
    ProbedRefs().push_back(address);
}
} // namespace detail

namespace {

struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    // Slot 0 is never used, so a default Handle reads as empty.
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> freeList;
    uint32_t nextInstanceId = 1;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

} // namespace

Entity::Entity() {
    SlotTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].entity = this;
    handle = Handle{index, t.slots[index].generation};
    instanceId = t.nextInstanceId++;
    if (t.nextInstanceId == 0)
        t.nextInstanceId = 1;
}

// Delegating leaves the source's handle and instanceId uncopied, so the two never share a slot.
Entity::Entity(const Entity&) : Entity() {}

Entity::~Entity() {
    SlotTable& t = Table();
    Slot& s = t.slots[handle.index];
    s.entity = nullptr;
    // A handle {3, 1} stops resolving here: slot 3 moves to generation 2.
    ++s.generation;
    // Generation 0 belongs to default handles, so a wrap skips it.
    if (s.generation == 0)
        s.generation = 1;
    t.freeList.push_back(handle.index);
}

Entity* Entity::Resolve(Handle h) {
    const SlotTable& t = Table();
    if (h.index == 0 || h.index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[h.index];
    return s.generation == h.generation ? s.entity : nullptr;
}

void FailEmptyRef() {
    Log::Error("dereferenced an empty reference (the object or component is gone); check it first");
    std::fflush(stderr);
    std::abort();
}

} // namespace dz
