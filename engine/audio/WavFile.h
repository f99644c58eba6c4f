#pragma once
// WAV (RIFF/WAVE) reading: 8/16/24-bit integer PCM and 32-bit float, mono or stereo, also in the
// extensible header form. Errors name the file and say what is wrong with it.

#include "engine/audio/AudioClip.h"

#include <cstddef>
#include <span>
#include <string>

namespace dz {

struct WavResult {
    AudioClipPtr clip; // empty on error
    std::string error; // "<file>: <what is wrong>" on error
};

// Parses bytes already in memory; `fileName` only names the source in errors.
WavResult ParseWav(std::span<const std::byte> bytes, const std::string& fileName,
                   const std::string& clipName);
// Reads and parses a file. The clip takes `clipName`, or the file's stem when that is empty.
WavResult LoadWavFile(const std::string& path, const std::string& clipName = {});

// Writes a clip as 16-bit PCM (samples clamped to [-1, 1]), so synthesised sounds can be listened
// to outside the game. Returns false, with a reason naming the file, when it cannot be written.
bool SaveWavFile(const AudioClip& clip, const std::string& path, std::string& error);

} // namespace dz
