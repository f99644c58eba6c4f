// What one saved-progress write and read cost: each Set is its own committed transaction.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

namespace {

// A store in a fresh folder under the system's temporary directory, removed afterwards.
class BenchStore {
public:
    // mkdtemp overwrites the six X characters in place, which is why the template is a mutable
    // string and the folder name is copied only after the call succeeds.
    BenchStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dz-bench-store-XXXXXX").string();
        if (mkdtemp(tmpl.data())) {
            folder = tmpl;
            store.Open(folder);
        }
    }
    // The store is closed before its folder is deleted. The error_code overload reports a failed
    // removal through ec instead of throwing out of the destructor.
    ~BenchStore() {
        store.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    dz::KeyValueStore store;
    std::string folder;
};

void BM_SetIntOnDisk(benchmark::State& state) {
    BenchStore b;
    // Counting up gives every write a value different from the one already stored.
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.store.SetInt("TotalCash", ++i));
    }
}
BENCHMARK(BM_SetIntOnDisk);

void BM_SetFloatManyKeysOnDisk(benchmark::State& state) {
    BenchStore b;
    // The key strings are built before the timed loop, so their concatenation is not measured.
    std::string keys[16];
    for (int k = 0; k < 16; ++k) {
        keys[k] = "Gun" + std::to_string(k);
    }
    int i = 0;
    for (auto _ : state) {
        // The mask cycles through the 16 keys, so i = 17 writes "Gun1" again. It works because 16
        // is a power of two; another key count would need a modulo.
        benchmark::DoNotOptimize(b.store.SetFloat(keys[i & 15], static_cast<float>(i)));
        ++i;
    }
}
BENCHMARK(BM_SetFloatManyKeysOnDisk);

void BM_GetIntOnDisk(benchmark::State& state) {
    BenchStore b;
    // Written once outside the timing, so each read finds a stored value.
    b.store.SetInt("TotalCash", 1200);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.store.GetInt("TotalCash"));
    }
}
BENCHMARK(BM_GetIntOnDisk);

// Nothing is ever written to this store, so each lookup is a miss.
void BM_HasAbsentOnDisk(benchmark::State& state) {
    BenchStore b;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.store.Has("privacyAccpeted"));
    }
}
BENCHMARK(BM_HasAbsentOnDisk);

// The loop matches BM_SetIntOnDisk, so the gap between the two results is the cost of the store
// kept in a folder.
void BM_SetIntInMemory(benchmark::State& state) {
    dz::KeyValueStore store;
    store.OpenTemporary();
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.SetInt("TotalCash", ++i));
    }
}
BENCHMARK(BM_SetIntInMemory);

} // namespace

BENCHMARK_MAIN();
