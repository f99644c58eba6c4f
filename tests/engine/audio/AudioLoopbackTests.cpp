// What is heard: clips rendered through OpenAL Soft's loopback device into memory.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSourceState.h"
#include "tests/engine/audio/AudioTestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dz {
namespace {

using test::ToneClip;

constexpr int kRate = 48000;

struct Energy {
    double left = 0, right = 0;
};

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngineOptions o;
        o.output = AudioEngineOptions::Output::Loopback;
        o.loopbackRate = kRate;
        engine = std::make_unique<AudioEngine>(o);
        ASSERT_TRUE(engine->IsLoopback());
        ASSERT_EQ(engine->OutputRate(), kRate);
    }

    // Renders `seconds` in 10 ms blocks, advancing the engine after each, as a frame loop would.
    std::vector<float> Record(double seconds) {
        std::vector<float> out(size_t(seconds * kRate) * 2);
        const int block = kRate / 100;
        for (size_t at = 0; at < out.size() / 2; at += block) {
            int n = int(std::min<size_t>(block, out.size() / 2 - at));
            engine->Render(out.data() + at * 2, n);
            engine->Update(float(n) / kRate);
        }
        return out;
    }

    static Energy Measure(const std::vector<float>& s) {
        Energy e;
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            e.left += double(s[i]) * s[i];
            e.right += double(s[i + 1]) * s[i + 1];
        }
        return e;
    }

    // Energy heard from a 3D source at `position` with the listener at the origin turned by `yaw`.
    Energy HeardFrom(glm::vec3 position, float yawDegrees = 0.0f, float blend = 1.0f) {
        engine->SetListener(glm::vec3(0.0f), glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
        AudioSourceState s(*engine);
        s.clip = ToneClip(0.2);
        s.spatialBlend = blend;
        s.position = position;
        s.Play();
        return Measure(Record(0.25));
    }

    std::unique_ptr<AudioEngine> engine;
};

TEST_F(Loopback, PlayedClipIsHeardForExactlyItsLength) {
    AudioSourceState s(*engine);
    s.clip = ToneClip(0.5);
    EXPECT_EQ(Measure(Record(0.05)).left, 0.0); // nothing before Play
    s.Play();
    std::vector<float> out = Record(1.0);
    long first = -1, last = -1;
    for (size_t i = 0; i < out.size(); i += 2)
        if (std::fabs(out[i]) > 0.02f || std::fabs(out[i + 1]) > 0.02f) {
            if (first < 0)
                first = long(i / 2);
            last = long(i / 2);
        }
    ASSERT_GE(first, 0) << "the played clip was silent";
    EXPECT_LT(first, kRate / 100);                         // starts within the first block
    EXPECT_NEAR(double(last - first) / kRate, 0.5, 0.005); // lasts the clip's length
    Energy e = Measure(out);
    EXPECT_GT(e.left / (0.5 * kRate), 0.01);  // mean square of a 0.5-level tone, split to two ears
    EXPECT_NEAR(e.left / e.right, 1.0, 0.01); // a 2D source is centred
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(Loopback, SpatialSourcePansWithItsPositionAndTheListenersTurn) {
    struct Case {
        const char* what;
        glm::vec3 position;
        float yaw;
        double minRatio, maxRatio; // right ÷ left energy
    };
    const Case cases[] = {
        {"right of the listener", {5, 0, 0}, 0, 4.0, INFINITY},
        {"left of the listener", {-5, 0, 0}, 0, 0.0, 0.25},
        {"straight ahead", {0, 0, 5}, 0, 0.9, 1.1},
        {"ahead-right, a little", {2, 0, 5}, 0, 1.2, 20.0},
        {"right, listener turned round", {5, 0, 0}, 180, 0.0, 0.25},
        {"ahead, listener turned right", {0, 0, 5}, 90, 0.0, 0.25},
    };
    for (const Case& c : cases) {
        Energy e = HeardFrom(c.position, c.yaw);
        ASSERT_GT(e.left + e.right, 1.0) << c.what;
        double ratio = e.right / e.left;
        EXPECT_GE(ratio, c.minRatio) << c.what;
        EXPECT_LE(ratio, c.maxRatio) << c.what;
    }
}

TEST_F(Loopback, SpatialBlendMixesFlatAndPlacedSound) {
    Energy flat = HeardFrom({5, 0, 0}, 0, 0.0f);
    Energy half = HeardFrom({5, 0, 0}, 0, 0.5f);
    Energy full = HeardFrom({5, 0, 0}, 0, 1.0f);
    double rFlat = flat.right / flat.left, rHalf = half.right / half.left, rFull = full.right / full.left;
    EXPECT_NEAR(rFlat, 1.0, 0.01);
    EXPECT_GT(rHalf, rFlat * 1.2);
    EXPECT_GT(rFull, rHalf * 1.2);
    // Flat sound ignores distance; placed sound falls off as minDistance / distance.
    Energy flatFar = HeardFrom({50, 0, 0}, 0, 0.0f);
    EXPECT_NEAR((flatFar.left + flatFar.right) / (flat.left + flat.right), 1.0, 0.01);
}

TEST_F(Loopback, DistanceAndMasterVolumeScaleTheLevel) {
    auto total = [](Energy e) { return e.left + e.right; };
    double near = total(HeardFrom({0, 0, 1}));
    double far = total(HeardFrom({0, 0, 2})); // twice the minimum distance: half the amplitude
    EXPECT_NEAR(far / near, 0.25, 0.02);
    double beyond = total(HeardFrom({0, 0, 4000})); // past maxDistance the level stops falling
    EXPECT_NEAR(beyond / near, std::pow(1.0 / 500.0, 2), 1e-6);

    engine->SetMasterVolume(0.5f);
    EXPECT_NEAR(total(HeardFrom({0, 0, 1})) / near, 0.25, 0.02);
    engine->SetMasterVolume(0.0f);
    EXPECT_EQ(total(HeardFrom({0, 0, 1})), 0.0);
}

} // namespace
} // namespace dz
