#pragma once
// An ordered list of objects (a parent's children, the world's roots) whose removal costs O(1):
// each object knows its slot, and a removed one leaves an empty slot that the next read closes
// up in one pass. Reads see exactly what an erase would have left, so a level of 200,000 roots
// loads and unloads in linear time instead of shifting the list once per object.

#include <cstddef>
#include <vector>

namespace dz {

class GameObject;

class ObjectList {
public:
    using Items = std::vector<GameObject*>;

    // The objects in order, with no empty slot.
    const Items& View() const {
        Close();
        return items;
    }
    operator const Items&() const { return View(); }
    size_t size() const { return items.size() - holes; }
    bool empty() const { return size() == 0; }
    GameObject* operator[](size_t i) const { return View()[i]; }
    GameObject* back() const { return items.back(); } // the last slot is never empty
    Items::const_iterator begin() const { return View().begin(); }
    Items::const_iterator end() const { return View().end(); }
    Items::const_reverse_iterator rbegin() const { return View().rbegin(); }
    Items::const_reverse_iterator rend() const { return View().rend(); }
    void reserve(size_t n) { items.reserve(n); }

    void push_back(GameObject* o);
    // False when the object is not in this list.
    bool Remove(GameObject* o);
    // The object's index in the list, or -1.
    int IndexOf(const GameObject* o) const;
    // Moves the object to the index (clamped), keeping the others' order.
    void Move(GameObject* o, int index);
    void clear() {
        items.clear();
        holes = 0;
    }

private:
    void Close() const {
        if (holes != 0)
            CloseHoles();
    }
    void CloseHoles() const;
    mutable Items items;
    mutable size_t holes = 0;
};

} // namespace dz
