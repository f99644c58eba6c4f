// libFuzzer target: any bytes as a WAV file give a clip or an error naming the file.
#include "FuzzCommon.h"
#include "engine/audio/WavFile.h"

#include <cmath>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dz;
    if (const char* out = fuzz::SeedOut()) {
        // 400 samples at 8000 Hz make a mono tone of 0.05 s, peaking at half of full scale.
        std::vector<float> tone(400);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
        std::string error;
        SaveWavFile(AudioClip("tone", 8000, 1, tone), std::string(out) + "/tone.wav", error);
        SaveWavFile(AudioClip("stereo", 8000, 2, std::vector<float>(64, 0.25f)),
                    std::string(out) + "/stereo.wav", error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dz;
    fuzz::Quiet();
    // The input is viewed in place, without a copy or a file on disk; "fuzz.wav" is only the name
    // that the check below looks for in the error.
    WavResult r = ParseWav(std::as_bytes(std::span<const uint8_t>(data, size)), "fuzz.wav", "fuzz");
    // Only a missing clip is judged, so a refused input passes as long as its error names the
    // file.
    if (!r.clip && r.error.find("fuzz.wav") == std::string::npos)
        __builtin_trap();
    return 0;
}
