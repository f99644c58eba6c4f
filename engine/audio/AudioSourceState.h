#pragma once
// One sound emitter in the audio backend: what to play and how, independent of scene objects.
// The AudioSource component wraps one of these. Parameters are plain fields, read by the engine
// every Update, so changing volume or pitch per frame costs nothing extra.

#include "engine/audio/AudioClip.h"

#include <glm/vec3.hpp>

namespace dz {

class AudioEngine;

class AudioSourceState {
public:
    explicit AudioSourceState(AudioEngine& engine);
    ~AudioSourceState(); // stops what it plays
    AudioSourceState(const AudioSourceState&) = delete;
    AudioSourceState& operator=(const AudioSourceState&) = delete;

    AudioClipPtr clip;          // what Play() plays
    float volume = 1.0f;        // 0..1
    float pitch = 1.0f;         // playback speed, 0..10 (0 holds the sound where it is)
    bool loop = false;          // Play() repeats the clip until Stop()
    float spatialBlend = 0.0f;  // 0 = heard flat in both ears, 1 = placed and attenuated in 3D
    float minDistance = 1.0f;   // m: full volume up to here
    float maxDistance = 500.0f; // m: attenuation (minDistance / distance) stops falling here
    glm::vec3 position{0.0f};   // world position, m

    // Plays `clip` from its start, cutting what Play() started before (one-shots go on).
    void Play();
    // Layers `clip` over whatever plays, at volume × volumeScale; never loops.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    // Stops everything this source plays, one-shots included.
    void Stop();
    // True while anything started by Play() or PlayOneShot() is still sounding.
    bool IsPlaying() const { return voices > 0; }
    // Seconds into the clip started by Play(); 0 when it is not playing.
    double Time() const;

    AudioEngine& Engine() const { return engine; }

private:
    friend class AudioEngine;
    AudioEngine& engine;
    int mainVoice = -1; // index into the engine's pool, or -1
    int voices = 0;     // voices of the pool owned by this source
};

} // namespace dz
