#pragma once
// What every fuzz target shares: a quiet log (bad data is expected and reported), a scratch
// folder of its own for the files a loader reads, and the seed-writing hook for the targets whose
// seeds are made rather than taken from data/ (DZ_FUZZ_SEED_OUT names the folder to write into).

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dz::fuzz {

inline void Quiet() {
    static const bool once = [] {
        Log::SetStderr(false);
        return true;
    }();
    (void)once;
}

// A folder for this process, removed at exit. Kept on the heap for good, so the exit handler
// that removes it never sees a destroyed string.
inline const std::string& Scratch() {
    static const std::string* dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dz-fuzz-XXXXXX").string();
        const char* made = mkdtemp(tmpl.data());
        auto* path = new std::string(made ? made : "/tmp/dz-fuzz");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Scratch(), ec);
        });
        return path;
    }();
    return *dir;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The folder to write a made seed into, or null.
inline const char* SeedOut() {
    const char* d = std::getenv("DZ_FUZZ_SEED_OUT");
    return d && *d ? d : nullptr;
}

} // namespace dz::fuzz
