/*
 * Turns a JSON description of a sound into a mono clip. SynthesiseClip parses the text,
 * ParseSynthDesc fills a SynthDesc whose defaults survive fields that are missing or rejected, and
 * RenderSynth sums the layers. The mix then goes through DC blocking, the loop fold, drive and
 * peak scaling, in that order. Bad fields do not stop the work: Reader adds them to one shared
 * warnings list. Each layer has its own noise stream, filters and echo line, so its samples do not
 * depend on what other layers have rendered.
 */
#include "engine/audio/Synth.h"

#include "engine/core/JsonFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace dz {
namespace {

using nlohmann::json;
constexpr double kTau = 2.0 * std::numbers::pi;

// ---- reading -------------------------------------------------------------------------------

struct Reader {
    // Both members are references, so a Reader must not outlive the file name and the list it was
    // built with.
    const std::string& file;
    std::vector<std::string>& warnings;

    void Warn(const std::string& field, const std::string& problem) {
        warnings.push_back(file + ": " + field + ": " + problem);
    }

    // A number within [lo, hi]; anything else keeps the default and says so.
    void Number(const json& obj, const char* key, const std::string& path, float& out, float lo, float hi) {
        auto it = obj.find(key);
        if (it == obj.end())
            return;
        // The type test comes first because get<double>() throws on a string or an object. The
        // range is checked as a double, before the value is narrowed to float.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo ||
            it->get<double>() > hi) {
            // out still holds its default here, which is why the message can quote it as the value
            // in use.
            Warn(path + key, "expected a number in [" + Text(lo) + ", " + Text(hi) + "]; using " + Text(out));
            return;
        }
        out = it->get<float>();
    }

    // A number or a [start, end] pair (a sweep).
    void Sweep(const json& obj, const char* key, const std::string& path, float& start, float& end, float lo,
               float hi) {
        auto it = obj.find(key);
        if (it == obj.end())
            return;
        auto ok = [&](const json& v) {
            return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= lo &&
                   v.get<double>() <= hi;
        };
        if (ok(*it)) {
            // A single number sets both ends, which the free function Sweep treats as a constant.
            start = end = it->get<float>();
        } else if (it->is_array() && it->size() == 2 && ok((*it)[0]) && ok((*it)[1])) {
            // Both ends were checked before either is written, so a bad pair cannot leave a sweep
            // half changed.
            start = (*it)[0].get<float>();
            end = (*it)[1].get<float>();
        } else {
            Warn(path + key, "expected a number or [start, end] in [" + Text(lo) + ", " + Text(hi) +
                                 "]; using " + Text(start));
        }
    }

    template <class E>
    void Choice(const json& obj, const char* key, const std::string& path, E& out,
                std::initializer_list<std::pair<const char*, E>> names) {
        auto it = obj.find(key);
        if (it == obj.end())
            return;
        // Names must match exactly, including case. A value that is not a string skips the search
        // and ends in the warning below.
        if (it->is_string())
            for (auto& [n, v] : names)
                if (it->get<std::string>() == n) {
                    out = v;
                    return;
                }
        std::string list;
        for (auto& [n, v] : names)
            list += (list.empty() ? "" : ", ") + std::string(n);
        Warn(path + key, "expected one of " + list + "; using the default");
    }

    // Only reports; it removes nothing. Without it a misspelt key would silently leave the default
    // in place.
    void Unknown(const json& obj, const std::string& path, std::initializer_list<const char*> known) {
        for (const auto& item : obj.items()) {
            const std::string& key = item.key();
            if (std::find_if(known.begin(), known.end(), [&](const char* n) { return key == n; }) ==
                known.end())
                Warn(path + key, "unknown field; ignored");
        }
    }

    static std::string Text(float v) {
        char buf[32];
        // %g keeps the messages short: 20000 prints as "20000", where std::to_string would give
        // "20000.000000".
        std::snprintf(buf, sizeof buf, "%g", double(v));
        return buf;
    }
};

void ReadLayer(Reader& r, const json& j, const std::string& path, SynthLayer& l) {
    // Keep this list in step with the reads below: a key that is read but not listed would be
    // reported as ignored although it took effect.
    r.Unknown(j, path,
              {"type",     "color", "crackle", "wave",    "frequency", "sweep",   "partials", "start",
               "duration", "gain",  "attack",  "decay",   "sustain",   "release", "curve",    "lowpass",
               "highpass", "q",     "tremolo", "vibrato", "drive",     "echo",    "comment"});
    r.Choice(j, "type", path, l.kind, {{"noise", SynthLayer::Kind::Noise}, {"tone", SynthLayer::Kind::Tone}});
    r.Choice(j, "color", path, l.color,
             {{"white", SynthLayer::Color::White},
              {"pink", SynthLayer::Color::Pink},
              {"brown", SynthLayer::Color::Brown}});
    r.Number(j, "crackle", path, l.crackle, 0.0f, 20000.0f);
    r.Choice(j, "wave", path, l.wave,
             {{"sine", SynthLayer::Wave::Sine},
              {"square", SynthLayer::Wave::Square},
              {"saw", SynthLayer::Wave::Saw},
              {"triangle", SynthLayer::Wave::Triangle}});
    r.Sweep(j, "frequency", path, l.frequencyStart, l.frequencyEnd, 1.0f, 20000.0f);
    bool exp = l.exponentialSweep;
    r.Choice(j, "sweep", path, exp, {{"exp", true}, {"linear", false}});
    l.exponentialSweep = exp;
    // All or nothing: pairs are collected aside and moved in only when each one is valid. [[1, 1],
    // [2, 0.5]] gives the base pitch plus its octave at half gain, while one bad pair keeps the
    // single default partial.
    if (auto it = j.find("partials"); it != j.end()) {
        std::vector<std::pair<float, float>> parts;
        // An empty list is refused, since a tone without partials would be silent.
        bool ok = it->is_array() && !it->empty();
        for (size_t i = 0; ok && i < it->size(); ++i) {
            const json& p = (*it)[i];
            float ratio = 0, gain = 0;
            ok =
                p.is_array() && p.size() == 2 && JsonFloat(p[0], ratio) && JsonFloat(p[1], gain) && ratio > 0;
            if (ok)
                parts.emplace_back(ratio, gain);
        }
        if (ok)
            l.partials = std::move(parts);
        else
            r.Warn(path + "partials", "expected a list of [ratio > 0, gain]; using one partial at ratio 1");
    }
    r.Number(j, "start", path, l.start, 0.0f, kSynthMaxLength);
    // A negative duration is out of range here, so "until the clip ends" is chosen by leaving the
    // field out.
    r.Number(j, "duration", path, l.duration, 0.0f, kSynthMaxLength);
    r.Number(j, "gain", path, l.gain, 0.0f, 100.0f);
    r.Number(j, "attack", path, l.envelope.attack, 0.0f, kSynthMaxLength);
    r.Number(j, "decay", path, l.envelope.decay, 0.0f, kSynthMaxLength);
    r.Number(j, "sustain", path, l.envelope.sustain, 0.0f, 1.0f);
    r.Number(j, "release", path, l.envelope.release, 0.0f, kSynthMaxLength);
    bool curve = l.envelope.exponential;
    r.Choice(j, "curve", path, curve, {{"exp", true}, {"linear", false}});
    l.envelope.exponential = curve;
    // 0 is outside this range, so a filter is kept off by leaving its field out.
    r.Sweep(j, "lowpass", path, l.lowpassStart, l.lowpassEnd, 10.0f, 40000.0f);
    r.Sweep(j, "highpass", path, l.highpassStart, l.highpassEnd, 10.0f, 40000.0f);
    // q must stay above zero because Biquad::Set divides by 2 * q.
    r.Number(j, "q", path, l.q, 0.1f, 30.0f);
    r.Number(j, "drive", path, l.drive, 0.0f, 100.0f);
    // Shared entry to the nested objects. It extends the path with the key and a dot, so fields
    // inside are reported as, say, layers[0].echo.delay.
    auto sub = [&](const char* key, auto&& fn) {
        auto it = j.find(key);
        if (it == j.end())
            return;
        if (!it->is_object()) {
            r.Warn(path + key, "expected an object; ignored");
            return;
        }
        fn(*it, path + key + ".");
    };
    sub("tremolo", [&](const json& t, const std::string& p) {
        r.Unknown(t, p, {"rate", "depth", "shape"});
        r.Number(t, "rate", p, l.tremoloRate, 0.0f, 1000.0f);
        r.Number(t, "depth", p, l.tremoloDepth, 0.0f, 1.0f);
        bool pulse = l.tremoloPulse;
        r.Choice(t, "shape", p, pulse, {{"sine", false}, {"pulse", true}});
        l.tremoloPulse = pulse;
    });
    sub("vibrato", [&](const json& t, const std::string& p) {
        r.Unknown(t, p, {"rate", "depth"});
        r.Number(t, "rate", p, l.vibratoRate, 0.0f, 1000.0f);
        r.Number(t, "depth", p, l.vibratoDepth, 0.0f, 1.0f);
    });
    sub("echo", [&](const json& t, const std::string& p) {
        r.Unknown(t, p, {"delay", "feedback"});
        r.Number(t, "delay", p, l.echoDelay, 0.0f, 2.0f);
        // Each trip round the echo line multiplies the sound by this factor, so it has to stay
        // below 1 for the repeats to die away.
        r.Number(t, "feedback", p, l.echoFeedback, 0.0f, 0.95f);
    });
}

// ---- rendering -----------------------------------------------------------------------------

// splitmix64: small, fast, and the same on every platform.
struct Noise {
    uint64_t state;
    explicit Noise(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        // The state only steps by an odd constant, so it visits all 2^64 values before repeating
        // and any seed will do, zero included. The scrambling below works on a copy.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The shift leaves 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so rounding cannot produce 1.
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); } // [0, 1)
    float Signed() { return Unit() * 2.0f - 1.0f; }                     // [-1, 1)
};

// RBJ biquad in transposed direct form II.
struct Biquad {
    // These defaults pass the input through unchanged. z1 and z2 are the filter's memory; Set
    // leaves them alone, so the cutoff can move while a sound is running.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void Set(bool lowpass, double cutoff, double q, double rate) {
        // The upper clamp keeps the cutoff below half the sample rate, where the formulas hold. At
        // 8000 Hz, a requested 40000 becomes 3600.
        double w = kTau * std::clamp(cutoff, 10.0, rate * 0.45) / rate;
        double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
        // Dividing by a0 here spares Run a division per sample. The low-pass passes a constant
        // input at gain 1; the high-pass coefficients b0, b1 and b2 add up to 0, so it removes
        // one.
        if (lowpass) {
            b0 = b2 = (1.0 - c) / 2.0 / a0;
            b1 = (1.0 - c) / a0;
        } else {
            b0 = b2 = (1.0 + c) / 2.0 / a0;
            b1 = -(1.0 + c) / a0;
        }
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double Run(double x) {
        double y = b0 * x + z1;
        // The order matters: z1 needs the old z2, which the next line overwrites, and both need
        // the new y.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// u runs from 0 to 1. From 200 to 800 at u = 0.5, the exponential form gives 400 (equal ratios)
// and the linear one 500. Ends that are not positive have no usable ratio and fall back to linear.
double Sweep(double a, double b, double u, bool exponential) {
    if (a == b)
        return a;
    if (exponential && a > 0 && b > 0)
        return a * std::pow(b / a, u);
    return a + (b - a) * u;
}

// Falls from 1 at d = 0 to 0 at d = 1.
double Fall(double d, bool exponential) {
    d = std::clamp(d, 0.0, 1.0);
    if (!exponential)
        return 1.0 - d;
    constexpr double k = 5.0;
    // Subtracting exp(-k) and rescaling makes the curve meet 1 and 0 exactly; a bare exp(-5) would
    // end at about 0.007 and leave a small step. Halfway, the result is about 0.076, against 0.5
    // for the straight line.
    return (std::exp(-k * d) - std::exp(-k)) / (1.0 - std::exp(-k));
}

double HeldLevel(const SynthEnvelope& e, double t) {
    // For t >= 0 a zero attack fails this test, so the division is not reached. The decay test
    // below works the same way.
    if (t < e.attack)
        return t / e.attack;
    t -= e.attack;
    if (t < e.decay)
        return e.sustain + (1.0 - e.sustain) * Fall(t / e.decay, e.exponential);
    return e.sustain;
}

double Envelope(const SynthEnvelope& e, double t, double duration) {
    if (t < duration)
        return HeldLevel(e, t);
    if (e.release <= 0.0)
        return 0.0;
    // Release starts from the level reached at the end of the duration, not from full level. With
    // attack 0.1 and duration 0.05 it falls from 0.5, so a layer cut short in its attack does not
    // jump.
    return HeldLevel(e, duration) * Fall((t - duration) / e.release, e.exponential);
}

// All four shapes span -1 to 1. The caller must wrap the phase, as square, saw and triangle do not
// repeat outside one cycle.
double Wave(SynthLayer::Wave w, double phase) { // phase in cycles, [0, 1)
    switch (w) {
    case SynthLayer::Wave::Sine:
        return std::sin(kTau * phase);
    case SynthLayer::Wave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case SynthLayer::Wave::Saw:
        return 2.0 * phase - 1.0;
    case SynthLayer::Wave::Triangle:
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    }
    return 0.0;
}

void RenderLayer(const SynthLayer& l, size_t index, uint32_t seed, int rate, double clipEnd,
                 std::vector<float>& out) {
    // An open-ended layer leaves room for its release: with clipEnd 2, start 0.5 and release 0.05
    // it holds for 1.45 s and fades out just as the clip ends.
    double duration = l.duration >= 0 ? l.duration : std::max(0.0, clipEnd - l.start - l.envelope.release);
    double span = duration + l.envelope.release;
    size_t first = size_t(std::llround(l.start * rate));
    if (first >= out.size() || span <= 0)
        return;
    // Whatever runs past the buffer is cut off. The test above ensures first < out.size(), so the
    // subtraction cannot wrap.
    size_t count = std::min(out.size() - first, size_t(std::llround(span * rate)));

    // The index gives equal noise layers different streams. With the same stream they would add up
    // to one louder layer.
    Noise noise(uint64_t(seed) * 0x100000001B3ull + index * 0x9E3779B97F4A7C15ull + 1);
    double pink[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0.0, crackleLevel = 0.0;
    std::vector<double> phases(l.partials.size(), 0.0);
    Biquad low, high;
    bool useLow = l.lowpassStart > 0, useHigh = l.highpassStart > 0;
    // Scales the tanh so that an input of 1 still comes out as 1. With drive 1, an input of 0.5
    // becomes about 0.79.
    double driveNorm = l.drive > 0 ? 1.0 / std::tanh(1.0 + l.drive) : 1.0;
    // One slot per sample of delay: 0.25 s at 44100 Hz takes 11025. A very short delay still gets
    // one slot, and an empty vector means no echo.
    std::vector<double> echo(l.echoDelay > 0 ? std::max<size_t>(1, size_t(l.echoDelay * rate)) : 0, 0.0);
    size_t echoAt = 0;
    // A click decays to 1/e in 2 ms, about 88 samples at 44100 Hz.
    double crackleDecay = std::exp(-1.0 / (0.002 * rate));

    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / rate;
        // Progress covers the release as well, so sweeps keep moving while the layer fades.
        double u = span > 0 ? t / span : 0.0;
        // Coefficients cost a sine and a cosine, so they are renewed every 32 samples, about 0.7
        // ms at 44100 Hz. Sample 0 always sets them, before the first Run.
        if (i % 32 == 0) {
            if (useLow)
                low.Set(true, Sweep(l.lowpassStart, l.lowpassEnd, u, l.exponentialSweep), l.q, rate);
            if (useHigh)
                high.Set(false, Sweep(l.highpassStart, l.highpassEnd, u, l.exponentialSweep), l.q, rate);
        }
        double x = 0.0;
        if (l.kind == SynthLayer::Kind::Tone) {
            double f = Sweep(l.frequencyStart, l.frequencyEnd, u, l.exponentialSweep);
            if (l.vibratoDepth > 0)
                f *= 1.0 + l.vibratoDepth * std::sin(kTau * l.vibratoRate * t);
            for (size_t p = 0; p < phases.size(); ++p) {
                x += l.partials[p].second * Wave(l.wave, phases[p]);
                // The phase is accumulated instead of computed from f * t, so the wave stays
                // continuous while f changes. The floor below wraps it to one cycle even when a
                // step is longer than that.
                phases[p] += f * l.partials[p].first / rate;
                phases[p] -= std::floor(phases[p]);
            }
        } else {
            double white = noise.Signed();
            if (l.crackle > 0) {
                // The chance per sample that gives l.crackle clicks a second on average: 100 at
                // 44100 Hz is one sample in 441. A new click replaces the level of the one still
                // fading. Crackle takes precedence over color.
                if (noise.Unit() < l.crackle / rate)
                    crackleLevel = 0.3 + 0.7 * noise.Unit();
                crackleLevel *= crackleDecay;
                x = white * crackleLevel;
            } else if (l.color == SynthLayer::Color::Pink) { // Paul Kellet's economy filter
                pink[0] = 0.99886 * pink[0] + white * 0.0555179;
                pink[1] = 0.99332 * pink[1] + white * 0.0750759;
                pink[2] = 0.96900 * pink[2] + white * 0.1538520;
                pink[3] = 0.86650 * pink[3] + white * 0.3104856;
                pink[4] = 0.55000 * pink[4] + white * 0.5329522;
                pink[5] = -0.7616 * pink[5] - white * 0.0168980;
                x = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + white * 0.5362) *
                    0.11;
                // Stored after the sum, so the next sample gets this one's white: a one-sample
                // delay.
                pink[6] = white * 0.115926;
            } else if (l.color == SynthLayer::Color::Brown) {
                // A running sum that leaks: dividing by 1.02 pulls it towards zero, which keeps it
                // within [-1, 1] instead of drifting away.
                brown = (brown + 0.02 * white) / 1.02;
                x = brown * 3.5;
            } else {
                x = white;
            }
        }
        // The filters run before the envelope, so their ringing fades with the layer.
        if (useHigh)
            x = high.Run(x);
        if (useLow)
            x = low.Run(x);
        double level = Envelope(l.envelope, t, duration) * l.gain;
        if (l.tremoloDepth > 0) {
            // The cosine is 1 at t = 0, so the tremolo starts at full level. The sixth power
            // narrows the peaks: 0.5 becomes about 0.016. Depth 0.5 moves the level between 0.5
            // and 1.
            double c = 0.5 + 0.5 * std::cos(kTau * l.tremoloRate * t);
            double shape = l.tremoloPulse ? std::pow(c, 6.0) : c;
            level *= 1.0 - l.tremoloDepth * (1.0 - shape);
        }
        x *= level;
        // Drive comes after gain and envelope, so loud parts saturate more than the fading tail.
        if (l.drive > 0)
            x = std::tanh(x * (1.0 + l.drive)) * driveNorm;
        if (!echo.empty()) {
            // The stored value includes earlier repeats, so feedback 0.5 gives 0.5, 0.25 and so
            // on. Repeats sound only within the layer's duration plus release.
            double y = x + l.echoFeedback * echo[echoAt];
            echo[echoAt] = y;
            echoAt = (echoAt + 1) % echo.size();
            x = y;
        }
        // Adds to the buffer, since all layers share it.
        out[first + i] += float(x);
    }
}

double LayerEnd(const SynthLayer& l) {
    // With no clip length to fill, an open-ended layer counts as 0.5 s. RenderLayer then stretches
    // it to the length that results.
    return l.start + (l.duration >= 0 ? l.duration : 0.5) + l.envelope.release;
}

} // namespace

SynthDesc ParseSynthDesc(const json& j, const std::string& file, std::vector<std::string>& warnings) {
    Reader r{file, warnings};
    SynthDesc d;
    if (!j.is_object()) {
        // The default description has no layers and no length, which RenderSynth turns into 0.1 s
        // of silence.
        r.Warn("(top)", "expected an object with \"layers\"; the clip is silent");
        return d;
    }
    r.Unknown(j, "", {"rate", "length", "seed", "normalize", "loop", "drive", "layers", "comment"});
    float rate = float(d.sampleRate);
    r.Number(j, "rate", "", rate, 8000.0f, 96000.0f);
    d.sampleRate = int(rate);
    r.Number(j, "length", "", d.length, 0.001f, kSynthMaxLength);
    if (auto it = j.find("seed"); it != j.end()) {
        // JSON text yields unsigned values for whole numbers >= 0; the second test accepts signed
        // ones built in code. Only the low 32 bits are kept, so 4294967297 acts as seed 1.
        if (it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0))
            d.seed = uint32_t(it->get<uint64_t>());
        else
            r.Warn("seed", "expected a whole number >= 0; using 1");
    }
    r.Number(j, "normalize", "", d.normalize, 0.0f, 1.0f);
    r.Number(j, "loop", "", d.loopCrossfade, 0.0f, 5.0f);
    r.Number(j, "drive", "", d.drive, 0.0f, 100.0f);
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) {
        r.Warn("layers", "expected a non-empty list; the clip is silent");
        return d;
    }
    for (size_t i = 0; i < layers->size(); ++i) {
        std::string path = "layers[" + std::to_string(i) + "].";
        if (!(*layers)[i].is_object()) {
            r.Warn(path.substr(0, path.size() - 1), "expected an object; skipped");
            // A skipped entry shifts later layers down by one in d.layers, and with that the index
            // that picks their noise.
            continue;
        }
        SynthLayer layer;
        ReadLayer(r, (*layers)[i], path, layer);
        d.layers.push_back(std::move(layer));
    }
    return d;
}

AudioClipPtr RenderSynth(const SynthDesc& d, const std::string& name) {
    // Clamped here too, because a SynthDesc can be filled in code without passing through
    // ParseSynthDesc.
    int rate = std::clamp(d.sampleRate, 8000, 96000);
    double length = d.length;
    if (length <= 0) {
        length = 0.0;
        for (const SynthLayer& l : d.layers)
            length = std::max(length, LayerEnd(l));
        if (length <= 0)
            length = 0.1;
    }
    length = std::min(length, double(kSynthMaxLength));
    // At most half the length, so the faded head always fits inside the clip.
    double crossfade = std::min(double(d.loopCrossfade), length * 0.5);
    size_t frames = std::max<size_t>(1, size_t(std::llround(length * rate)));
    size_t fold = size_t(std::llround(crossfade * rate));

    // A loop renders past its end; the overhang is folded into the head with an equal-power
    // cross-fade, so the last sample flows into the first.
    std::vector<float> mix(frames + fold, 0.0f);
    // Open-ended layers are told that the clip ends after the overhang, so they still sound in the
    // part that is folded back.
    for (size_t i = 0; i < d.layers.size(); ++i)
        RenderLayer(d.layers[i], i, d.seed, rate, length + crossfade, mix);
    // Below 20 Hz nothing is heard, but an offset there eats headroom and thumps when a voice
    // starts or stops: a one-pole DC blocker removes it (before the loop fold, so a loop's
    // head, where the blocker settles, is the part faded out).
    const double r = 1.0 - kTau * 20.0 / rate;
    double previousIn = 0.0, previousOut = 0.0;
    for (float& s : mix) {
        // A constant input cancels in the difference, and what is left decays by r per sample,
        // about 0.99715 at 44100 Hz.
        double y = double(s) - previousIn + r * previousOut;
        previousIn = s;
        previousOut = y;
        s = float(y);
    }
    for (size_t i = 0; i < fold; ++i) {
        // The half-sample offset keeps the weights symmetric. With fold = 2, the first sample
        // takes 0.38 of the head and 0.92 of the overhang, and the second the reverse.
        double a = (double(i) + 0.5) / double(fold) * std::numbers::pi / 2.0;
        mix[i] = float(mix[i] * std::sin(a) + mix[frames + i] * std::cos(a));
    }
    mix.resize(frames);

    // Drive changes the levels, so it must come before the peak is measured.
    if (d.drive > 0) {
        double norm = 1.0 / std::tanh(1.0 + d.drive);
        for (float& s : mix)
            s = float(std::tanh(s * (1.0 + d.drive)) * norm);
    }
    float peak = 0.0f;
    for (float s : mix)
        peak = std::max(peak, std::fabs(s));
    // The threshold leaves a silent clip alone instead of dividing by zero. A peak of 1.8 with
    // normalize 0.9 gives a scale of 0.5.
    float scale = d.normalize > 0 && peak > 1e-9f ? d.normalize / peak : 1.0f;
    if (d.normalize <= 0 && peak > 1.0f)
        scale = 1.0f / peak; // never hand the mixer values past full scale
    for (float& s : mix)
        s *= scale;
    return std::make_shared<AudioClip>(name, rate, 1, std::move(mix));
}

SynthResult SynthesiseClip(const std::string& text, const std::string& name, const std::string& file) {
    SynthResult result;
    // No callback, no exceptions, comments allowed. Bad text comes back as a discarded value,
    // tested below.
    json j = json::parse(text, nullptr, false, true);
    if (j.is_discarded()) {
        result.warnings.push_back(file + ": not valid JSON; the clip is missing");
        return result;
    }
    try {
        SynthDesc d = ParseSynthDesc(j, file, result.warnings);
        result.clip = RenderSynth(d, name);
    } catch (const std::exception& e) {
        // Warnings collected before the exception stay in the list, so the caller sees them along
        // with this one.
        result.warnings.push_back(file + ": " + e.what() + "; the clip is missing");
        result.clip = nullptr;
    }
    return result;
}

} // namespace dz
