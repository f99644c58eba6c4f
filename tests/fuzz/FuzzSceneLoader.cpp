// libFuzzer target: any bytes as a scene file must load or fail with an error, never crash.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        dz::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    dz::World world;
    dz::SceneLoader::Install(world);
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (dz::SceneLoader::LoadSceneText(world, text, "fuzz.json", error)) {
        world.RunFrame(1.0 / 60.0);
    } else if (error.empty()) {
        __builtin_trap(); // a failed load must say why
    }
    return 0;
}
