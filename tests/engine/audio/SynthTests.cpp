/*
 * Checks the sound synthesiser and the clip registry by building clips and measuring their
 * samples. Most tests write a description as JSON and pass it through Make, which turns it into
 * text and hands it to SynthesiseClip; the result is then compared sample by sample or judged by
 * two measures, level (Rms) and sign changes (Crossings). Where no rate is given, the sample
 * indexes and frame counts rely on a default of 44100 per second. The last test works on the
 * static AudioClips registry instead, so it sets the folder first and clears the registry at the
 * end.
 */
#include "engine/audio/AudioClips.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace dz {
namespace {

using nlohmann::json;

// Without a `warnings` pointer, a warning fails the calling test but does not stop it, and the
// clip is still returned. It can be null, so callers that dereference it check first where that
// matters. `front()` is reached only when the expectation fails, that is, when the list is not
// empty.
AudioClipPtr Make(const json& j, std::vector<std::string>* warnings = nullptr) {
    SynthResult r = SynthesiseClip(j.dump(), "test", "test.json");
    if (warnings)
        *warnings = r.warnings;
    else
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    return r.clip;
}

// Root mean square over the half-open range [from, to). `to` must be greater than `from` and no
// larger than the size: an empty range would divide zero by zero.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Counts sign changes in [from, to), with zero counted as positive. It starts at from + 1 because
// each step looks back one sample. A steady tone changes sign twice per period, so 100 Hz gives
// about 20 in 0.1 s.
int Crossings(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

// Mixes filtered noise, an echoing tone sweep and crackle, so the repeatability test covers
// several generators at once. It is shared and const: a test copies it before changing a field.
const json kShot = json::parse(R"({
  "seed": 7,
  "layers": [
    {"type": "noise", "color": "pink", "duration": 0.05, "release": 0.2, "lowpass": [6000, 800], "drive": 2},
    {"type": "tone", "wave": "saw", "frequency": [180, 50], "duration": 0.02, "release": 0.1, "gain": 0.5,
     "echo": {"delay": 0.07, "feedback": 0.3}},
    {"type": "noise", "crackle": 300, "start": 0.03, "duration": 0.1, "release": 0.1}
  ]})");

TEST(Synth, SameDescriptionGivesTheSameSamplesAndTheSeedChangesThem) {
    AudioClipPtr a = Make(kShot), b = Make(kShot);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Samples(), b->Samples());
    json other = kShot;
    other["seed"] = 8;
    AudioClipPtr c = Make(other);
    // Equal length is required first, so that the inequality below can only come from the sample
    // values.
    ASSERT_EQ(c->Frames(), a->Frames());
    EXPECT_NE(c->Samples(), a->Samples());
    // The tone layer has no noise: the seed does not touch it.
    json tone = {{"seed", 1}, {"layers", {{{"type", "tone"}, {"duration", 0.1}}}}};
    json tone2 = tone;
    tone2["seed"] = 99;
    EXPECT_EQ(Make(tone)->Samples(), Make(tone2)->Samples());
}

TEST(Synth, LengthEnvelopeAndLevelFollowTheDescription) {
    // 0.2 s held plus a 0.1 s release, normalised to a 0.5 peak.
    AudioClipPtr c = Make({{"rate", 22050},
                           {"normalize", 0.5},
                           {"layers",
                            {{{"type", "tone"},
                              {"frequency", 300},
                              {"attack", 0.05},
                              {"decay", 0.05},
                              {"sustain", 0.5},
                              {"duration", 0.2},
                              {"release", 0.1},
                              {"curve", "linear"}}}}});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->SampleRate(), 22050);
    EXPECT_NEAR(c->Length(), 0.3, 1e-4);
    const auto& s = c->Samples();
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-5f);
    // A 10 ms window holds three full periods of the 300 Hz tone, so the level hardly depends on
    // the phase at which it starts.
    auto at = [&](double t) { return Rms(s, size_t(t * 22050), size_t((t + 0.01) * 22050)); };
    EXPECT_LT(at(0.0), at(0.045));                // attack rises
    // The window at 0.045 s straddles the end of the attack. With straight ramps its level is
    // about 0.96 of the peak, so the ratio is near 0.5 / 0.96 = 0.52, within the tolerance.
    EXPECT_NEAR(at(0.15) / at(0.045), 0.5, 0.05); // sustain holds half the peak
    EXPECT_LT(at(0.28), at(0.15) * 0.25);         // release falls away
    // A fixed clip length cuts or pads the layers.
    AudioClipPtr fixed = Make({{"length", 1.0}, {"layers", {{{"type", "tone"}, {"duration", 0.1}}}}});
    EXPECT_NEAR(fixed->Length(), 1.0, 1e-4);
    // Sample 30000 is at 0.68 s, long after the 0.1 s tone, so this part is padding.
    EXPECT_LT(Rms(fixed->Samples(), 30000, 44100), 1e-6);
}

TEST(Synth, PitchSweepsAndFiltersShapeTheSpectrum) {
    AudioClipPtr sweep = Make({{"layers",
                                {{{"type", "tone"},
                                  {"frequency", {200, 800}},
                                  {"duration", 1.0},
                                  {"release", 0},
                                  {"sweep", "linear"}}}}});
    const auto& s = sweep->Samples();
    // Frequency ≈ crossings / 2 per second over 0.1 s windows at the start and the end.
    EXPECT_NEAR(Crossings(s, 0, 4410) / 0.2, 215, 20);
    // From 0.9 to 1.0 s the linear sweep averages 770 Hz, which is about 154 crossings, and 154 /
    // 0.2 = 770. One crossing more or less moves the result by 5.
    EXPECT_NEAR(Crossings(s, 39690, 44100) / 0.2, 785, 20);

    // A low-pass leaves fewer sign changes in noise; a high-pass more.
    auto noise = [](json extra) {
        json layer = {{"type", "noise"}, {"duration", 0.5}};
        layer.update(extra);
        return Make({{"layers", {layer}}});
    };
    // The 0.5 s of held noise is 22050 samples, so counting the first 20000 keeps the release out.
    int plain = Crossings(noise(json::object())->Samples(), 0, 20000);
    int low = Crossings(noise({{"lowpass", 500}})->Samples(), 0, 20000);
    int high = Crossings(noise({{"color", "brown"}, {"highpass", 4000}})->Samples(), 0, 20000);
    int brown = Crossings(noise({{"color", "brown"}})->Samples(), 0, 20000);
    EXPECT_LT(low, plain / 4);
    EXPECT_LT(brown, plain / 4);
    // Compared with brown noise rather than plain, because brown noise is what this high-pass was
    // given.
    EXPECT_GT(high, brown * 4);
}

TEST(Synth, LoopClipJoinsItsEndToItsStart) {
    AudioClipPtr loop =
        Make({{"length", 0.5},
              {"loop", 0.05},
              {"layers", {{{"type", "noise"}, {"color", "brown"}, {"attack", 0}, {"lowpass", 800}}}}});
    const auto& s = loop->Samples();
    // The loop setting must not change the length: 0.5 s × 44100 = 22050 frames.
    ASSERT_EQ(loop->Frames(), 22050);
    double step = 0;
    for (size_t i = 1; i < s.size(); ++i)
        step = std::max(step, double(std::fabs(s[i] - s[i - 1])));
    // The jump from the last sample back to the first is no bigger than any step inside.
    EXPECT_LE(std::fabs(s.back() - s.front()), step * 1.5);
    EXPECT_GT(Rms(s, 0, 1000), 0.5 * Rms(s, 0, s.size())); // the head is not faded to silence
}

TEST(Synth, BadFieldsAreReportedWithFileAndFieldAndDefaultsUsed) {
    struct Case {
        json data;
        const char* field;
    };
    // Each case has one mistake, and `field` is the start of the expected message: file, then path
    // to the field. Layer indexes count from zero, so the bad second layer is layers[1].
    const Case cases[] = {
        {{{"rate", -5}, {"layers", {{{"type", "tone"}}}}}, "test.json: rate: "},
        {{{"length", "long"}, {"layers", {{{"type", "tone"}}}}}, "test.json: length: "},
        {{{"layers", {{{"type", "tone"}, {"frequency", {1, 2, 3}}}}}}, "test.json: layers[0].frequency: "},
        {{{"layers", {{{"type", "tone"}}, {{"type", "buzz"}}}}}, "test.json: layers[1].type: "},
        {{{"layers", {{{"type", "tone"}, {"atack", 0.1}}}}}, "test.json: layers[0].atack: unknown field"},
        {{{"layers", {{{"type", "tone"}, {"tremolo", {{"depth", 4}}}}}}},
         "test.json: layers[0].tremolo.depth: "},
        {{{"layers", {{{"type", "tone"}, {"partials", {{0, 1}}}}}}}, "test.json: layers[0].partials: "},
        {{{"layers", json::array()}}, "test.json: layers: "},
        {json::array(), "test.json: (top): "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        AudioClipPtr clip = Make(c.data, &warnings);
        ASSERT_TRUE(clip) << c.field; // always a clip, silent at worst
        // Exactly one, so a bad field must not set off further warnings about the rest of the
        // description.
        ASSERT_EQ(warnings.size(), 1u) << c.field;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(warnings[0].rfind(c.field, 0), 0u) << warnings[0];
    }
    // Text that does not parse gives no clip at all, unlike valid JSON of the wrong shape, such as
    // the top-level array above.
    SynthResult broken = SynthesiseClip("{ not json", "x", "data/sounds/x.json");
    EXPECT_FALSE(broken.clip);
    ASSERT_EQ(broken.warnings.size(), 1u);
    EXPECT_NE(broken.warnings[0].find("data/sounds/x.json: not valid JSON"), std::string::npos);
    // A huge length is capped.
    std::vector<std::string> w;
    EXPECT_LE(Make({{"length", 1e9}, {"layers", {{{"type", "tone"}}}}}, &w)->Length(), kSynthMaxLength);
}

TEST(AudioClipsRegistry, EveryShippedSoundBuildsCleanAndIsCached) {
    AudioClips::SetFolder("data/sounds"); // tests run from the repository root
    std::vector<std::string> names = AudioClips::Available();
    // Guards the loop below, which would pass without checking anything if the folder gave no
    // names.
    ASSERT_GE(names.size(), 40u);
    LogCapture log;
    for (const std::string& n : names) {
        AudioClipPtr c = AudioClips::Get(n);
        ASSERT_TRUE(c) << n;
        EXPECT_GT(c->Length(), 0.02) << n;
        EXPECT_LT(c->Length(), 8.0) << n;
        EXPECT_GT(Rms(c->Samples(), 0, c->Samples().size()), 0.01) << n;
        // Compares pointers, so an equal clip built a second time would fail.
        EXPECT_EQ(AudioClips::Get(n), c) << n; // built once
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;

    EXPECT_FALSE(AudioClips::Get("no_such_sound"));
    EXPECT_FALSE(AudioClips::Get("no_such_sound"));
    EXPECT_FALSE(AudioClips::Get("../secrets"));
    // The same capture has been running since before the loop, so this total also relies on the
    // shipped sounds having logged nothing. Three failed lookups with two different names give two
    // warnings.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2); // once per bad name
    EXPECT_TRUE(log.Contains("no_such_sound"));

    auto made = std::make_shared<AudioClip>("made_in_code", 44100, 1, std::vector<float>(10, 0.1f));
    AudioClips::Register(made);
    EXPECT_EQ(AudioClips::Get("made_in_code"), made);
    AudioClips::Clear();
}

} // namespace
} // namespace dz
