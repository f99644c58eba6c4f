// libFuzzer target: any bytes as a scene file must load or fail with an error, never crash.
#include "FuzzCommon.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    World world;
    SceneLoader::Install(world);
    std::string error;
    if (SceneLoader::LoadSceneText(world, fuzz::Text(data, size), "fuzz.json", error))
        world.RunFrame(1.0 / 60.0);
    else if (error.empty())
        __builtin_trap(); // a failed load must say why
    return 0;
}
