// libFuzzer target: any bytes as a synthesised sound's description give a clip or warnings.
#include "FuzzCommon.h"
#include "engine/audio/Synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    SynthResult r = SynthesiseClip(fuzz::Text(data, size), "fuzz", "fuzz.json");
    if (!r.clip && r.warnings.empty())
        __builtin_trap(); // a missing clip says why
    return 0;
}
