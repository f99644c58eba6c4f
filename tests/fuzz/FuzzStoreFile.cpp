// libFuzzer target: any bytes as the saved progress file open as progress, read-only, in
// memory, or are moved aside; the store never crashes and always works afterwards.
#include "FuzzCommon.h"
#include "engine/store/KeyValueStore.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dz;
    if (const char* out = fuzz::SeedOut()) {
        const std::string dir = fuzz::Scratch() + "/seed";
        {
            KeyValueStore store;
            store.Open(dir);
            store.SetInt("TotalCash", 250);
            store.SetReal("Sensitivity", 0.75);
            store.SetText("Name", "Rook");
        }
        std::error_code ec;
        std::filesystem::copy_file(dir + "/progress.db", std::string(out) + "/progress.db",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    const std::string dir = fuzz::Scratch() + "/store";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    fuzz::WriteFile(dir + "/progress.db", data, size);
    KeyValueStore store;
    store.Open(dir);
    for (const std::string& key : store.Keys()) {
        (void)store.GetInt64(key);
        (void)store.GetReal(key);
        (void)store.GetText(key);
    }
    const bool wrote = store.SetInt("TotalCash", 1);
    if (wrote && store.GetInt("TotalCash") != 1)
        __builtin_trap(); // a write reported as done must read back
    return 0;
}
