#pragma once
// The audio output: an OpenAL Soft device and context, a fixed pool of voices, the listener and
// the master volume. When no device opens the engine runs silent: sources keep their state
// (playing, stopping, timing out) exactly as with a device, so game logic does not change, and
// the fact is logged once. A loopback engine renders into memory instead of a device (tests).

#include "engine/audio/AudioClip.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace dz {

class AudioSourceState;

struct AudioEngineOptions {
    enum class Output {
        Default,  // the system's default device (or `deviceName`); silent if it does not open
        Loopback, // no device: Render() mixes into a buffer (ALC_SOFT_loopback)
        Silent,   // no OpenAL at all
    };
    Output output = Output::Default;
    std::string deviceName; // Default output only; empty = the system's default
    int loopbackRate = 48000;
    int maxVoices = 32; // sounds heard at once; more steal the quietest (then oldest) voice
};

class AudioEngine {
public:
    explicit AudioEngine(const AudioEngineOptions& options = {});
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The engine the game uses, opened on first use with the default device (or none, if the
    // DROPZONE_AUDIO environment variable is "off"). It lives until the process ends, so the
    // master volume survives scene loads.
    static AudioEngine& Global();

    bool IsSilent() const;
    bool IsLoopback() const;
    // Output sample rate in Hz (0 when silent).
    int OutputRate() const;

    // Loopback only: mixes `frames` stereo frames of 32-bit float into out (2 × frames floats).
    // Returns false (and writes silence) on other outputs.
    bool Render(float* out, int frames);

    // Scales every source; clamped to [0, 1].
    void SetMasterVolume(float volume);
    float MasterVolume() const;

    // Where the sound is heard from: a position and a rotation (+z forward, +y up, +x right).
    void SetListener(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 ListenerPosition() const;

    // Advances every voice by `realSeconds` (pitch-scaled), ends those past their clip, and sends
    // positions, gains and pitches to the device. Call once per frame with the unscaled frame time.
    void Update(float realSeconds);

    int MaxVoices() const;
    int ActiveVoices() const;

private:
    friend class AudioSourceState;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dz
