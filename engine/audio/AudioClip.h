#pragma once
// A sound in memory: interleaved float PCM in [-1, 1] with its rate and channel count. Clips are
// immutable once built and shared by pointer, so a playing voice keeps its clip alive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dz {

class AudioClip {
public:
    // samples are interleaved frames (left, right for stereo). channels is 1 or 2; sampleRate > 0.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    const std::string& Name() const { return name; }
    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    int64_t Frames() const { return frames; }
    // Seconds at pitch 1.
    double Length() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
    const std::vector<float>& Samples() const { return samples; }
    // A process-unique number, used by audio devices to cache their copy of the clip.
    uint64_t Id() const { return id; }

private:
    std::string name;
    int sampleRate;
    int channels;
    int64_t frames;
    std::vector<float> samples;
    uint64_t id;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace dz
