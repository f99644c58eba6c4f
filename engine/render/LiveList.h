#pragma once
// The enabled components of one type, kept as a flat list so the render system walks them each
// frame without searching the scene. A component joins in OnEnable and leaves in OnDisable; its
// slot is not copied when the component is cloned.

#include <cstddef>
#include <vector>

namespace dz {

struct LiveSlot {
    int index = -1;
    LiveSlot() = default;
    LiveSlot(const LiveSlot&) {}
    LiveSlot& operator=(const LiveSlot&) { return *this; }
};

template <class T> class LiveList {
public:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
    static void Add(T* item, LiveSlot& slot) {
        if (slot.index >= 0) {
            return;
        }
        slot.index = static_cast<int>(Items().size());
        Items().push_back(item);
    }
    static void Remove(LiveSlot& slot) {
        if (slot.index < 0) {
            return;
        }
        std::vector<T*>& items = Items();
        T* last = items.back();
        items[static_cast<size_t>(slot.index)] = last;
        last->liveSlot.index = slot.index;
        items.pop_back();
        slot.index = -1;
    }
};

} // namespace dz
