#include "engine/audio/AudioClip.h"

#include <atomic>
#include <utility>

namespace dz {
namespace {
std::atomic<uint64_t> nextClipId{1};
}

AudioClip::AudioClip(std::string name_, int sampleRate_, int channels_, std::vector<float> samples_)
    : name(std::move(name_)), sampleRate(sampleRate_ > 0 ? sampleRate_ : 44100),
      channels(channels_ == 2 ? 2 : 1), samples(std::move(samples_)), id(nextClipId++) {
    // A ragged last frame cannot be played; drop it rather than read past the end.
    samples.resize(samples.size() - samples.size() % size_t(channels));
    frames = int64_t(samples.size() / size_t(channels));
}

} // namespace dz
