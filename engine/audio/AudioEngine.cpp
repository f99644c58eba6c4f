/*
 * Plays clips through a fixed pool of voices over OpenAL, and keeps the same bookkeeping when no
 * device is open. A source asks for a voice through Start, which takes a free one or steals one.
 * Update then advances the clocks of busy voices, releases those whose clip has ended and pushes
 * gain, pitch and direction for the others. A voice points at its source while the source counts
 * its voices and remembers its main one, so both sides must change together. Distance and panning
 * are worked out here, in listener space.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/AudioSourceState.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace dz {
namespace {

// Apply and Update share this limit, so the pitch that is heard and the speed of the voice's clock
// agree.
constexpr float kMaxPitch = 10.0f;

// std::clamp lets NaN through, so values from outside pass through here before they are clamped.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A slot is busy while owner is set, and its index sits in freeVoices otherwise. A voice whose al
// is 0 has no OpenAL source but is still timed, ranked and released like the others.
struct Voice {
    ALuint al = 0;
    AudioSourceState* owner = nullptr;
    AudioClipPtr clip;
    bool oneShot = false;
    float volumeScale = 1.0f;
    double time = 0.0;   // seconds into the clip
    uint64_t serial = 0; // start order, for stealing the oldest
    float gain = 0.0f;   // last effective gain, for stealing the quietest
};

// The weak pointer lets a clip die while its buffer is cached. A buffer of 0 records an upload the
// device refused, so it is neither retried nor logged again.
struct ClipBuffer {
    ALuint buffer = 0;
    std::weak_ptr<const AudioClip> clip;
};

} // namespace

struct AudioEngine::Impl {
    AudioEngineOptions options;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int rate = 0;
    bool floatBuffers = false;
    // AL_SOFT_deferred_updates: a frame's changes reach the mixer together.
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

    float master = 1.0f;
    glm::vec3 listenerPosition{0.0f};
    glm::quat listenerRotation{1.0f, 0.0f, 0.0f, 0.0f};

    std::vector<Voice> voices;
    std::vector<int> freeVoices;
    uint64_t nextSerial = 1;
    std::unordered_map<uint64_t, ClipBuffer> buffers;

    bool Audible() const { return context != nullptr; }

    // The current context is shared by the whole process, so it is checked before OpenAL calls in
    // case other code has switched it.
    void MakeCurrent() const {
        if (context && alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
    }

    void OpenDefault() {
        const char* name = options.deviceName.empty() ? nullptr : options.deviceName.c_str();
        device = alcOpenDevice(name);
        if (!device) {
            Log::Warning(std::string("Audio: no output device could be opened (") +
                         (name ? name : "default device") + "); the game runs silent");
            return;
        }
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            Log::Warning("Audio: the output device opened but gave no context; the game runs silent");
            CloseDevice();
        }
    }

    void OpenLoopback() {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Warning("Audio: OpenAL has no loopback device (ALC_SOFT_loopback); running silent");
            return;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback ? openLoopback(nullptr) : nullptr;
        if (!device || !renderSamples) {
            Log::Warning("Audio: the loopback device did not open; running silent");
            CloseDevice();
            return;
        }
        int frequency = std::clamp(options.loopbackRate, 8000, 192000);
        // The list is pairs closed by a 0. Stereo float here is why Render needs room for two
        // floats per frame.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                frequency,
                                ALC_HRTF_SOFT,
                                ALC_FALSE,
                                0};
        context = alcCreateContext(device, attrs);
        if (!context || !alcMakeContextCurrent(context)) {
            Log::Warning("Audio: the loopback device refused 32-bit float stereo; running silent");
            CloseDevice();
            return;
        }
        loopback = true;
    }

    // The order matters: a context must stop being current before it is destroyed, and a device
    // closes only once its contexts are gone. Null checks let this clean up after an open that got
    // only part of the way.
    void CloseDevice() {
        if (context) {
            if (alcGetCurrentContext() == context)
                alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // Sets up the device side once a context is current: our own distance model, so that
    // spatial blend and the attenuation curve are the same with and without a device.
    void Configure() {
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        rate = frequency;
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
        if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
            deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
            processUpdates =
                reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
            // The two calls are useful only as a pair. Update tests deferUpdates alone, so
            // clearing that one switches both off.
            if (!deferUpdates || !processUpdates)
                deferUpdates = nullptr;
        }
        for (Voice& v : voices) {
            alGenSources(1, &v.al);
            // OpenAL may refuse further sources. Such a voice keeps al at 0 and runs silently
            // instead of shrinking the pool.
            if (alGetError() != AL_NO_ERROR) {
                v.al = 0;
                continue;
            }
            // Positions are already in listener space when they reach OpenAL, so the listener
            // there is never moved.
            alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        alListenerf(AL_GAIN, master);
    }

    ALuint BufferFor(const AudioClipPtr& clip) {
        auto it = buffers.find(clip->Id());
        if (it != buffers.end())
            return it->second.buffer;
        // Clips made and dropped at run time leave their buffers behind; sweep them here, off
        // the per-frame path. No voice holds them: voices keep their clip alive.
        for (auto b = buffers.begin(); b != buffers.end();) {
            if (b->second.clip.expired()) {
                alDeleteBuffers(1, &b->second.buffer);
                b = buffers.erase(b);
            } else {
                ++b;
            }
        }
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const std::vector<float>& s = clip->Samples();
        bool stereo = clip->Channels() == 2;
        if (floatBuffers) {
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, s.data(),
                         ALsizei(s.size() * sizeof(float)), clip->SampleRate());
        } else {
            // Without float buffers, samples become 16-bit. The clamp comes first because a sample
            // beyond 1 would overflow the integer; 0.5 becomes 16384.
            std::vector<int16_t> pcm(s.size());
            for (size_t i = 0; i < s.size(); ++i)
                pcm[i] = int16_t(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                         ALsizei(pcm.size() * sizeof(int16_t)), clip->SampleRate());
        }
        if (alGetError() != AL_NO_ERROR) {
            Log::Warning("Audio: clip '" + clip->Name() +
                         "' could not be handed to the device; it stays silent");
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        buffers[clip->Id()] = {buffer, clip};
        return buffer;
    }

    // With minDistance 2 and the source 8 away, attenuation is 2/8 = 0.25; at blend 0.5 that gives
    // 0.5 + 0.125 = 0.625 of the volume. Past maxDistance the gain stops falling, it does not drop
    // to zero.
    float Gain(const Voice& v, const glm::vec3& rel) const {
        const AudioSourceState& s = *v.owner;
        float volume = std::clamp(Finite(s.volume, 1.0f), 0.0f, 1.0f) * v.volumeScale;
        float blend = std::clamp(Finite(s.spatialBlend, 0.0f), 0.0f, 1.0f);
        // The floor keeps the division away from zero, and maxD is raised to at least minD because
        // std::clamp requires ordered bounds.
        float minD = std::max(Finite(s.minDistance, 1.0f), 1e-3f);
        float maxD = std::max(Finite(s.maxDistance, 500.0f), minD);
        float attenuation = minD / std::clamp(glm::length(rel), minD, maxD);
        return std::clamp(volume * ((1.0f - blend) + blend * attenuation), 0.0f, 1.0f);
    }

    glm::vec3 Relative(const AudioSourceState& s) const {
        glm::vec3 p = s.position;
        // A broken position counts as the listener's own, so the sound plays centred and without
        // distance loss.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            p = listenerPosition;
        return glm::inverse(listenerRotation) * (p - listenerPosition);
    }

    // Pushes one voice's parameters to its OpenAL source.
    void Apply(Voice& v) {
        glm::vec3 rel = Relative(*v.owner);
        // The gain is stored before the test for a source, because Acquire ranks silent voices by
        // it too.
        v.gain = Gain(v, rel);
        if (!v.al)
            return;
        const AudioSourceState& s = *v.owner;
        float pitch = std::clamp(Finite(s.pitch, 1.0f), 0.0f, kMaxPitch);
        float blend = std::clamp(Finite(s.spatialBlend, 0.0f), 0.0f, 1.0f);
        float distance = glm::length(rel);
        // Direction comes from the position (OpenAL is right-handed and looks down -z, we look
        // down +z); a partial blend widens the source towards "everywhere" through its radius,
        // so blend 0 is centred, 1 is a point, and values between pan part of the way.
        glm::vec3 dir(0.0f);
        float radius = 0.0f;
        if (blend > 1e-3f && distance > 1e-4f) {
            dir = rel / distance;
            dir.z = -dir.z;
            float spread = (1.0f - blend) * 2.0f * std::numbers::pi_v<float>;
            // Blend 0.75 gives a spread of pi/2 and a radius of sin(pi/4), about 0.71; blend 0.5
            // gives 1, where the two formulas meet; blend 0.25 gives 2. The floor keeps the
            // divisor above zero as blend nears 0.
            radius =
                spread <= std::numbers::pi_v<float>
                    ? std::sin(spread * 0.5f)
                    : std::numbers::pi_v<float> / std::max(2.0f * std::numbers::pi_v<float> - spread, 1e-4f);
        }
        alSourcef(v.al, AL_GAIN, v.gain);
        alSourcef(v.al, AL_PITCH, pitch);
        alSource3f(v.al, AL_POSITION, dir.x, dir.y, dir.z);
        alSourcef(v.al, AL_SOURCE_RADIUS, radius);
        // One-shots ignore the source's loop flag, and Update applies the same rule when it ends
        // them.
        alSourcei(v.al, AL_LOOPING, !v.oneShot && s.loop ? AL_TRUE : AL_FALSE);
    }

    // Call this only for a busy voice: a second call would put the index on the free list twice,
    // and two sounds would then share one slot.
    void Release(int index) {
        Voice& v = voices[size_t(index)];
        if (v.al) {
            alSourceStop(v.al);
            // Detaching matters because OpenAL won't delete a buffer that is still attached to a
            // source, and BufferFor deletes buffers of expired clips.
            alSourcei(v.al, AL_BUFFER, 0);
        }
        if (v.owner) {
            v.owner->voices--;
            if (v.owner->mainVoice == index)
                v.owner->mainVoice = -1;
        }
        v.owner = nullptr;
        v.clip.reset();
        freeVoices.push_back(index);
    }

    // Hands out a free voice, or else takes the quietest busy one, the oldest on a tie. With gains
    // 0.4, 0.1, 0.1 and serials 5, 9, 7 the third is taken. Gains are those of the last Apply.
    int Acquire() {
        if (!freeVoices.empty()) {
            int i = freeVoices.back();
            freeVoices.pop_back();
            return i;
        }
        if (voices.empty())
            return -1;
        int victim = 0;
        for (int i = 1; i < int(voices.size()); ++i) {
            const Voice& a = voices[size_t(i)];
            const Voice& b = voices[size_t(victim)];
            if (a.gain < b.gain || (a.gain == b.gain && a.serial < b.serial))
                victim = i;
        }
        Release(victim);
        // Release has just put the victim at the back of the free list; it is taken off again
        // because it goes straight to the caller.
        freeVoices.pop_back();
        return victim;
    }

    int Start(AudioSourceState& owner, const AudioClipPtr& clip, bool oneShot, float volumeScale) {
        MakeCurrent();
        int index = Acquire();
        if (index < 0)
            return -1;
        Voice& v = voices[size_t(index)];
        v.owner = &owner;
        v.clip = clip;
        v.oneShot = oneShot;
        v.volumeScale = std::clamp(Finite(volumeScale, 1.0f), 0.0f, 1.0f);
        v.time = 0.0;
        v.serial = nextSerial++;
        owner.voices++;
        if (v.al) {
            // Buffer, gain and position are set before playback starts, so the first mixed samples
            // already use them.
            alSourcei(v.al, AL_BUFFER, ALint(BufferFor(clip)));
            Apply(v);
            alSourcePlay(v.al);
        } else {
            Apply(v);
        }
        return index;
    }

    void StopOwned(AudioSourceState& owner, bool mainOnly) {
        if (owner.voices == 0)
            return;
        MakeCurrent();
        if (mainOnly) {
            if (owner.mainVoice >= 0)
                Release(owner.mainVoice);
            return;
        }
        // Release lowers owner.voices, so the scan ends once the source's last voice is found.
        for (int i = 0; i < int(voices.size()) && owner.voices > 0; ++i)
            if (voices[size_t(i)].owner == &owner)
                Release(i);
    }
};

AudioEngine::AudioEngine(const AudioEngineOptions& options) : impl(std::make_unique<Impl>()) {
    impl->options = options;
    int count = std::clamp(options.maxVoices, 1, 256);
    impl->voices.resize(size_t(count));
    impl->freeVoices.reserve(size_t(count));
    // Indices are pushed from high to low because Acquire takes from the back, so voice 0 is used
    // first.
    for (int i = count - 1; i >= 0; --i)
        impl->freeVoices.push_back(i);
    if (options.output == AudioEngineOptions::Output::Default)
        impl->OpenDefault();
    else if (options.output == AudioEngineOptions::Output::Loopback)
        impl->OpenLoopback();
    if (impl->Audible())
        impl->Configure();
}

AudioEngine::~AudioEngine() {
    impl->MakeCurrent();
    for (Voice& v : impl->voices) {
        if (v.owner) { // sources outliving their engine: detach them so their destructor is safe
            v.owner->voices = 0;
            v.owner->mainVoice = -1;
        }
        if (v.al)
            alDeleteSources(1, &v.al);
    }
    // Buffers go after the sources that may still hold them, and before the context they need.
    // Without a context the map is empty, as BufferFor runs only for voices with an OpenAL source.
    for (auto& [id, b] : impl->buffers)
        if (b.buffer)
            alDeleteBuffers(1, &b.buffer);
    impl->CloseDevice();
}

// The engine is made on the first call, and the environment variable is read only then.
AudioEngine& AudioEngine::Global() {
    static AudioEngine engine([] {
        AudioEngineOptions o;
        const char* env = std::getenv("DROPZONE_AUDIO");
        if (env && std::strcmp(env, "off") == 0)
            o.output = AudioEngineOptions::Output::Silent;
        return o;
    }());
    return engine;
}

bool AudioEngine::IsSilent() const {
    return !impl->Audible();
}
bool AudioEngine::IsLoopback() const {
    return impl->loopback;
}
int AudioEngine::OutputRate() const {
    return impl->rate;
}
int AudioEngine::MaxVoices() const {
    return int(impl->voices.size());
}
int AudioEngine::ActiveVoices() const {
    return int(impl->voices.size() - impl->freeVoices.size());
}
float AudioEngine::MasterVolume() const {
    return impl->master;
}
glm::vec3 AudioEngine::ListenerPosition() const {
    return impl->listenerPosition;
}

// The buffer out must hold frames * 2 floats. Without a loopback device it is filled with silence
// and the result is false; with no frames asked for it is not touched.
bool AudioEngine::Render(float* out, int frames) {
    if (frames <= 0)
        return impl->loopback;
    if (!impl->loopback) {
        std::fill(out, out + size_t(frames) * 2, 0.0f);
        return false;
    }
    // This advances the device's mix but not the voices' clocks. Those move in Update, so the
    // caller has to pass it matching time to keep the two in step.
    impl->renderSamples(impl->device, out, frames);
    return true;
}

void AudioEngine::SetMasterVolume(float volume) {
    impl->master = std::clamp(Finite(volume, 1.0f), 0.0f, 1.0f);
    if (impl->Audible()) {
        impl->MakeCurrent();
        alListenerf(AL_GAIN, impl->master);
    }
}

void AudioEngine::SetListener(const glm::vec3& position, const glm::quat& rotation) {
    // A position or rotation that is not usable is ignored and the last good one stays.
    if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
        impl->listenerPosition = position;
    float n = glm::length(rotation);
    if (std::isfinite(n) && n > 1e-6f)
        impl->listenerRotation = rotation / n;
}

// Voices end by their own clock and not by asking OpenAL, so they finish the same way with or
// without a device. A zero, negative or non-finite step moves no clock but still refreshes the
// parameters.
void AudioEngine::Update(float realSeconds) {
    double dt = std::isfinite(realSeconds) && realSeconds > 0 ? double(realSeconds) : 0.0;
    impl->MakeCurrent();
    if (impl->deferUpdates)
        impl->deferUpdates(); // a source's new position and gain are heard in the same mix
    for (int i = 0; i < int(impl->voices.size()); ++i) {
        Voice& v = impl->voices[size_t(i)];
        if (!v.owner)
            continue;
        double length = v.clip->Length();
        v.time += dt * std::clamp(double(Finite(v.owner->pitch, 1.0f)), 0.0, double(kMaxPitch));
        if (v.time >= length) {
            if (!v.oneShot && v.owner->loop && length > 0) {
                // The overshoot is kept so loops don't drift: a 2 s clip at 1.95 s that advances
                // by 0.1 s goes on from 0.05 s.
                v.time = std::fmod(v.time, length);
            } else {
                // Releasing inside the loop is fine because it changes the slot and the free list,
                // not the size of voices.
                impl->Release(i);
                continue;
            }
        }
        impl->Apply(v);
    }
    if (impl->deferUpdates)
        impl->processUpdates();
}

// ---- AudioSourceState ------------------------------------------------------------------------

AudioSourceState::AudioSourceState(AudioEngine& e) : engine(e) {}

// Voices hold a plain pointer to this object, so they must be released before its memory goes.
AudioSourceState::~AudioSourceState() {
    Stop();
}

// Restarts the main sound from the beginning and leaves running one-shots alone. With no clip, or
// an empty one, it only stops the main sound.
void AudioSourceState::Play() {
    engine.impl->StopOwned(*this, true);
    if (!clip || clip->Frames() == 0)
        return;
    mainVoice = engine.impl->Start(*this, clip, false, 1.0f);
}

void AudioSourceState::PlayOneShot(const AudioClipPtr& shot, float volumeScale) {
    if (!shot || shot->Frames() == 0)
        return;
    engine.impl->Start(*this, shot, true, volumeScale);
}

void AudioSourceState::Stop() {
    if (voices > 0) // also keeps a source that outlives its engine away from it
        engine.impl->StopOwned(*this, false);
}

// Reads 0 again once the clip has ended or its voice was stolen, since Release resets mainVoice.
double AudioSourceState::Time() const {
    return mainVoice >= 0 ? engine.impl->voices[size_t(mainVoice)].time : 0.0;
}

} // namespace dz
