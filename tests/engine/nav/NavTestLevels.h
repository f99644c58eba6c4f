#pragma once
// Small levels shared by the navigation tests.

#include "engine/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dz::navtest {

// A 40 x 40 m floor with its top at y = 0.
inline NavBuildInput Floor() {
    NavBuildInput in;
    in.AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    return in;
}

// The floor with a wall 2 m high along x = 0 from z = -15 to z = 15.
inline NavBuildInput FloorWithWall() {
    NavBuildInput in = Floor();
    in.AddBox({0, 1, 0}, {0.5f, 1, 15});
    return in;
}

inline bool Bake(const NavBuildInput& in, NavMesh& mesh, NavBuildSettings settings = {}) {
    const NavBuildResult r = BuildNavMeshData(in, settings);
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.error.empty() && mesh.Load(r.data);
}

// Points the tests' cache at a fresh temporary folder for as long as it lives.
class TempCacheDir {
public:
    TempCacheDir() {
        path = std::filesystem::temp_directory_path() /
               ("dz-navcache-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        ::setenv("DROPZONE_CACHE_DIR", path.c_str(), 1);
    }
    ~TempCacheDir() {
        ::unsetenv("DROPZONE_CACHE_DIR");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;

private:
    static inline int counter = 0;
};

} // namespace dz::navtest
