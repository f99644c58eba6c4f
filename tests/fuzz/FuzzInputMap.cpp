// libFuzzer target: any bytes as the input map give a map (the defaults where entries are bad).
#include "FuzzCommon.h"
#include "engine/input/InputMap.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    const std::string path = fuzz::Scratch() + "/input.json";
    fuzz::WriteFile(path, data, size);
    InputMap map = InputMap::Load(path);
    (void)map.ToJson();
    return 0;
}
