// libFuzzer target: any bytes as a scenario run, or stop with exit status 2 and a reason.
#include "FuzzCommon.h"
#include "app/ScenarioRunner.h"
#include "engine/core/JsonFile.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    std::string text = fuzz::Text(data, size);
    // A long run is the scenario's right, not a fault; keep each input to a few frames.
    nlohmann::json doc;
    std::string error;
    if (ParseJsonText(text, "fuzz.json", doc, error) && doc.is_object() && doc.contains("frames") &&
        doc["frames"].is_number_integer() && doc["frames"].get<int64_t>() > 8) {
        doc["frames"] = 8;
        text = doc.dump();
    }
    static std::FILE* sink = std::fopen("/dev/null", "w");
    const ScenarioResult r = RunScenarioText(text, "fuzz.json", sink);
    if (r.exitCode != 0 && (r.exitCode != 2 || r.error.empty()))
        __builtin_trap();
    return 0;
}
