// libFuzzer target: any bytes as an animator (state machine) file give a controller or an error.
#include "FuzzCommon.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/JsonFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    nlohmann::json doc;
    std::string error;
    if (ParseJsonText(fuzz::Text(data, size), "fuzz.json", doc, error))
        (void)ControllerFromJson(doc, "fuzz.json");
    return 0;
}
