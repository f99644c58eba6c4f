// libFuzzer target: any bytes as a template file, cloned by a scene, load or fail with an error.
#include "FuzzCommon.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    static const bool folder = [] {
        SceneLoader::AddTemplateFolder(fuzz::Scratch());
        return true;
    }();
    (void)folder;
    fuzz::WriteFile(fuzz::Scratch() + "/FuzzTemplate.json", data, size);
    World world; // a new world each time: the last one's template goes with it and reloads
    SceneLoader::Install(world);
    std::string error;
    if (SceneLoader::LoadSceneText(world, R"({"objects": [{"template": "FuzzTemplate"}]})", "fuzz.json",
                                   error))
        world.RunFrame(1.0 / 60.0);
    else if (error.empty())
        __builtin_trap(); // a failed load must say why
    return 0;
}
