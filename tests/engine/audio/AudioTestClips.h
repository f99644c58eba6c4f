#pragma once
// Clips made in code for the audio tests: a steady tone whose start and end are easy to find.

#include "engine/audio/AudioClip.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace dz::test {

inline AudioClipPtr ToneClip(double seconds, double frequency = 440.0, int rate = 48000, float level = 0.5f,
                             const std::string& name = "tone") {
    std::vector<float> s(size_t(std::llround(seconds * rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = level * float(std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return std::make_shared<AudioClip>(name, rate, 1, std::move(s));
}

} // namespace dz::test
