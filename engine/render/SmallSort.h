#pragma once
// A stable sort for the handful of items sorted every frame (cameras): std::stable_sort takes a
// temporary buffer from the heap each call; an insertion sort needs none.

#include <utility>

namespace dz {

template <class It, class Less> void StableInsertionSort(It first, It last, Less less) {
    if (first == last) {
        return;
    }
    for (It i = first + 1; i != last; ++i) {
        for (It j = i; j != first && less(*j, *(j - 1)); --j) {
            std::swap(*j, *(j - 1));
        }
    }
}

} // namespace dz
