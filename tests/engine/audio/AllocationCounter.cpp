// Counts heap allocations while a test asks, to check that per-frame paths allocate nothing.
#include "tests/engine/audio/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace dz::test {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
} // namespace dz::test

void* operator new(std::size_t size) {
    if (dz::test::countAllocations)
        ++dz::test::allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
