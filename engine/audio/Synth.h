#pragma once
// A small synthesiser that builds clips from parameters, so the game has sound without shipping
// recordings. A clip is a sum of layers; each layer is a noise or tone burst with a pitch sweep,
// an ADSR envelope, swept low/high-pass filters, tremolo, vibrato, drive and an echo. The data
// format is described in docs/audio.md. Output is deterministic: noise comes from a seeded
// generator of our own, never from the standard library's distributions.

#include "engine/audio/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dz {

struct SynthEnvelope {
    float attack = 0.002f;   // s to full level
    float decay = 0.0f;      // s from full level down to sustain
    float sustain = 1.0f;    // level held until the layer's duration ends, 0..1
    float release = 0.05f;   // s from the level at the end of the duration to silence
    bool exponential = true; // decay and release fall fast then slow (natural); false = straight lines
};

struct SynthLayer {
    enum class Kind { Noise, Tone };
    enum class Color { White, Pink, Brown };
    enum class Wave { Sine, Square, Saw, Triangle };

    Kind kind = Kind::Noise;
    Color color = Color::White;
    float crackle = 0.0f; // noise only: sparse clicks per second in place of steady noise; 0 = steady
    Wave wave = Wave::Sine;
    float frequencyStart = 440.0f; // Hz, swept to frequencyEnd over the layer
    float frequencyEnd = 440.0f;
    bool exponentialSweep = true; // sweeps (pitch and filters) move by ratio, not by Hz
    std::vector<std::pair<float, float>> partials{{1.0f, 1.0f}}; // tone: (frequency ratio, gain)
    float start = 0.0f;                                          // s into the clip
    float duration = -1.0f; // s before the release; < 0 = until the clip ends
    float gain = 1.0f;
    SynthEnvelope envelope;
    float lowpassStart = 0.0f, lowpassEnd = 0.0f;   // Hz; 0 = off
    float highpassStart = 0.0f, highpassEnd = 0.0f; // Hz; 0 = off
    float q = 0.707f;                               // filter resonance
    float tremoloRate = 0.0f, tremoloDepth = 0.0f;  // Hz, 0..1
    bool tremoloPulse = false;                      // short bursts (rotor chop) instead of a sine swell
    float vibratoRate = 0.0f, vibratoDepth = 0.0f;  // Hz, fraction of the frequency
    float drive = 0.0f;                             // soft saturation, 0 = clean
    float echoDelay = 0.0f, echoFeedback = 0.0f;    // s, 0..0.95
};

struct SynthDesc {
    int sampleRate = 44100;
    float length = -1.0f; // s; < 0 = where the last layer ends
    uint32_t seed = 1;
    float normalize = 0.9f;     // peak of the result; 0 leaves the levels as mixed
    float loopCrossfade = 0.0f; // s of the tail folded into the head so the clip loops without a click
    float drive = 0.0f;         // soft saturation of the whole mix
    std::vector<SynthLayer> layers;
};

struct SynthResult {
    AudioClipPtr clip;                 // empty only when the description cannot be read at all
    std::vector<std::string> warnings; // "<file>: <field>: <problem>; <what was used>"
};

// Clips are capped at this length so a typo cannot ask for gigabytes.
constexpr float kSynthMaxLength = 30.0f;

// Reads a description; bad fields are reported in warnings and replaced by their defaults.
SynthDesc ParseSynthDesc(const nlohmann::json& data, const std::string& file,
                         std::vector<std::string>& warnings);
// Renders a mono clip.
AudioClipPtr RenderSynth(const SynthDesc& desc, const std::string& name);
// Parses JSON text and renders it; `file` names the source in warnings.
SynthResult SynthesiseClip(const std::string& jsonText, const std::string& name, const std::string& file);

} // namespace dz
