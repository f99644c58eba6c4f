// libFuzzer target: any bytes as an animation clip file give a clip or one error.
#include "FuzzCommon.h"
#include "engine/anim/AnimationClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    const std::string path = fuzz::Scratch() + "/FuzzClip.json";
    fuzz::WriteFile(path, data, size);
    if (ClipPtr clip = LoadClipFile(path)) {
        // Sample it the way a player would, across and past its length.
        for (const AnimationCurve& c : clip->curves)
            for (float t : {0.0f, clip->length * 0.5f, clip->length, clip->length * 2.5f})
                (void)c.Evaluate(t);
    }
    return 0;
}
