// libFuzzer target: any bytes as a model file give a mesh or an error naming the file.
#include "FuzzCommon.h"
#include "engine/render/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    const std::string path = fuzz::Scratch() + "/fuzz-model.json";
    fuzz::WriteFile(path, data, size);
    MeshAsset mesh;
    std::string error;
    if (!LoadModelFile(path, mesh, error) && error.find("fuzz-model.json") == std::string::npos)
        __builtin_trap();
    return 0;
}
