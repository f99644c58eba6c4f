/*
 * Keeps an ordered pointer list in which each object stores its own slot, so lookup and removal
 * need no search. Removal leaves null slots counted in holes; IndexOf and Move close these first
 * and so work on dense positions.
 */
#include "engine/core/ObjectList.h"

#include "engine/core/GameObject.h"

#include <algorithm>

namespace dz {

void ObjectList::push_back(GameObject* o) {
    o->listSlot = items.size();
    items.push_back(o);
}

bool ObjectList::Remove(GameObject* o) {
    const size_t slot = o->listSlot;
    // The stored slot may be stale or refer to another list, so the pointer found there decides.
    if (slot >= items.size() || items[slot] != o)
        return false;
    items[slot] = nullptr;
    ++holes;
    // The last slot is kept filled, so back() stays an object.
    while (!items.empty() && !items.back()) {
        items.pop_back();
        --holes;
    }
    return true;
}

void ObjectList::CloseHoles() const {
    size_t out = 0;
    for (GameObject* o : items)
        if (o) {
            o->listSlot = out;
            items[out++] = o;
        }
    items.resize(out);
    holes = 0;
}

int ObjectList::IndexOf(const GameObject* o) const {
    Close();
    const size_t slot = o->listSlot;
    return slot < items.size() && items[slot] == o ? static_cast<int>(slot) : -1;
}

void ObjectList::Move(GameObject* o, int index) {
    const int from = IndexOf(o);
    if (from < 0)
        return;
    items.erase(items.begin() + from);
    // The index counts positions after the erase: moving A to 2 in [A, B, C, D] gives [B, C, A,
    // D].
    const size_t to = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(items.size())));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), o);
    for (size_t i = std::min(static_cast<size_t>(from), to); i < items.size(); ++i)
        items[i]->listSlot = i;
}

} // namespace dz
