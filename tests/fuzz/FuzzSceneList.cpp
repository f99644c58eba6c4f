// libFuzzer target: any bytes as data/scenes.json give a scene list or an error naming the file.
#include "FuzzCommon.h"
#include "engine/scene/SceneLoader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    static const bool root = [] {
        setenv("DROPZONE_ROOT", fuzz::Scratch().c_str(), 1); // before the data root is first read
        return true;
    }();
    (void)root;
    fuzz::WriteFile(fuzz::Scratch() + "/data/scenes.json", data, size);
    std::vector<std::string> files;
    std::string error;
    if (!SceneLoader::ReadSceneList(files, error) && error.find("data/scenes.json") == std::string::npos)
        __builtin_trap(); // the error names the file
    return 0;
}
