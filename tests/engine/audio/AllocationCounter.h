#pragma once
// Counts calls to operator new between Start and Stop (this test binary replaces it).

#include <atomic>

namespace dz::test {

extern std::atomic<bool> countAllocations;
extern std::atomic<long> allocations;

struct AllocationCount {
    AllocationCount() {
        allocations = 0;
        countAllocations = true;
    }
    long Stop() {
        countAllocations = false;
        return allocations;
    }
    ~AllocationCount() { countAllocations = false; }
};

} // namespace dz::test
