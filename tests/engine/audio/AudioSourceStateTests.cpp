#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSourceState.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestClips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace dz {
namespace {

using test::ToneClip;

// This binary never needs a sound card: OpenAL Soft's null backend stands in for the default
// device. It must be chosen before OpenAL reads its configuration, so before main().
const bool kNullDriver = [] { return ::setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

// The state machine must behave the same with a device (loopback) and without one (silent), so
// every case runs on both.
class SourceState : public ::testing::TestWithParam<AudioEngineOptions::Output> {
protected:
    AudioEngine& Engine() {
        if (!engine) {
            AudioEngineOptions o;
            o.output = GetParam();
            o.maxVoices = 4;
            engine = std::make_unique<AudioEngine>(o);
        }
        return *engine;
    }
    std::unique_ptr<AudioEngine> engine;
};

TEST_P(SourceState, PlayRunsForTheClipLengthScaledByPitchThenStops) {
    AudioSourceState s(Engine());
    s.clip = ToneClip(0.5);
    EXPECT_FALSE(s.IsPlaying());
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    Engine().Update(0.3f);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.Time(), 0.3, 1e-6);
    Engine().Update(0.25f);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(Engine().ActiveVoices(), 0);

    s.pitch = 2.0f; // twice as fast: done in a quarter of a second
    s.Play();
    Engine().Update(0.2f);
    EXPECT_TRUE(s.IsPlaying());
    Engine().Update(0.06f);
    EXPECT_FALSE(s.IsPlaying());

    s.pitch = 0.0f; // a paused game holds the sound
    s.Play();
    Engine().Update(5.0f);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.Time(), 0.0);
}

TEST_P(SourceState, PlayRestartsAndLoopRunsUntilStop) {
    AudioSourceState s(Engine());
    s.clip = ToneClip(0.5);
    s.Play();
    Engine().Update(0.4f);
    s.Play(); // restarts from the start, one voice only
    EXPECT_EQ(s.Time(), 0.0);
    EXPECT_EQ(Engine().ActiveVoices(), 1);
    Engine().Update(0.4f);
    EXPECT_TRUE(s.IsPlaying());

    s.loop = true;
    Engine().Update(1.0f); // 1.4 s into a 0.5 s clip: wraps to 0.4
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.Time(), 0.4, 1e-5);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(Engine().ActiveVoices(), 0);

    s.clip = nullptr; // no clip: nothing to play, nothing breaks
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
}

TEST_P(SourceState, PlayOnceLayersOverPlayAndStopEndsBoth) {
    AudioSourceState s(Engine());
    s.clip = ToneClip(1.0);
    s.Play();
    auto shot = ToneClip(0.2, 880.0);
    s.PlayOneShot(shot, 0.5f);
    s.PlayOneShot(shot, 0.5f);
    EXPECT_EQ(Engine().ActiveVoices(), 3);
    s.Play(); // a restart cuts only what Play() started
    EXPECT_EQ(Engine().ActiveVoices(), 3);
    Engine().Update(0.3f); // the shots end, the main clip goes on
    EXPECT_EQ(Engine().ActiveVoices(), 1);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();

    s.loop = true; // one-shots never loop, even on a looping source
    s.clip = nullptr;
    s.PlayOneShot(shot);
    EXPECT_TRUE(s.IsPlaying());
    Engine().Update(0.3f);
    EXPECT_FALSE(s.IsPlaying());

    s.PlayOneShot(shot);
    s.PlayOneShot(shot);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(Engine().ActiveVoices(), 0);
}

TEST_P(SourceState, FullPoolStealsTheQuietestThenTheOldestVoice) {
    AudioEngine& e = Engine(); // four voices
    AudioSourceState loud(e), quiet(e), fresh(e);
    loud.clip = quiet.clip = fresh.clip = ToneClip(2.0);
    quiet.volume = 0.1f;
    loud.Play();
    quiet.Play();
    loud.PlayOneShot(ToneClip(2.0));
    loud.PlayOneShot(ToneClip(2.0));
    EXPECT_EQ(e.ActiveVoices(), 4);
    fresh.Play(); // the quiet source loses its voice
    EXPECT_TRUE(fresh.IsPlaying());
    EXPECT_FALSE(quiet.IsPlaying());
    EXPECT_TRUE(loud.IsPlaying());
    AudioSourceState next(e);
    next.clip = loud.clip;
    next.Play(); // all equally loud now: the oldest (loud's Play) goes
    EXPECT_EQ(e.ActiveVoices(), 4);
    EXPECT_EQ(loud.Time(), 0.0);
    EXPECT_TRUE(loud.IsPlaying()); // its one-shots still sound
    EXPECT_TRUE(next.IsPlaying());
}

TEST_P(SourceState, SourceDestroyedWhilePlayingFreesItsVoicesAndBadNumbersAreHarmless) {
    AudioEngine& e = Engine();
    {
        AudioSourceState s(e);
        s.clip = ToneClip(1.0);
        s.Play();
        s.PlayOneShot(s.clip);
        EXPECT_EQ(e.ActiveVoices(), 2);
    }
    EXPECT_EQ(e.ActiveVoices(), 0);

    AudioSourceState s(e);
    s.clip = ToneClip(1.0);
    s.volume = std::nanf("");
    s.pitch = -3.0f;
    s.position = glm::vec3(INFINITY, 0.0f, 0.0f);
    s.spatialBlend = 7.0f;
    s.Play();
    e.Update(0.1f);
    e.SetMasterVolume(std::nanf(""));
    e.SetListener(glm::vec3(NAN), glm::quat(0, 0, 0, 0));
    e.Update(0.1f);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(e.MasterVolume(), 1.0f);
}

TEST_P(SourceState, SourceOutlivingItsEngineIsSafe) {
    auto s = std::make_unique<AudioSourceState>(Engine());
    s->clip = ToneClip(1.0);
    s->Play();
    engine.reset();
    s.reset(); // must not touch the engine that is gone
}

INSTANTIATE_TEST_SUITE_P(Outputs, SourceState,
                         ::testing::Values(AudioEngineOptions::Output::Silent,
                                           AudioEngineOptions::Output::Loopback),
                         [](const auto& info) {
                             return info.param == AudioEngineOptions::Output::Silent ? "Silent" : "Loopback";
                         });

TEST(AudioDevice, NoDeviceRunsSilentAndSaysSoOnce) {
    LogCapture log;
    AudioEngineOptions o;
    o.deviceName = "no such output device";
    AudioEngine e(o);
    EXPECT_TRUE(e.IsSilent());
    AudioSourceState s(e);
    s.clip = ToneClip(0.2);
    for (int i = 0; i < 3; ++i) {
        s.Play();
        s.PlayOneShot(s.clip);
        e.Update(0.05f);
    }
    EXPECT_TRUE(s.IsPlaying());
    float buffer[64];
    EXPECT_FALSE(e.Render(buffer, 32));
    EXPECT_EQ(buffer[0], 0.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("runs silent"));
}

TEST(AudioDevice, NullDriverOpensAsTheDefaultDevice) {
    // With the null driver the default device path opens and plays into nothing.
    ASSERT_TRUE(kNullDriver);
    LogCapture log;
    AudioEngine e;
    EXPECT_FALSE(e.IsSilent());
    EXPECT_FALSE(e.IsLoopback());
    EXPECT_GT(e.OutputRate(), 0);
    AudioSourceState s(e);
    s.clip = ToneClip(0.1);
    s.Play();
    e.Update(0.05f);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace dz
