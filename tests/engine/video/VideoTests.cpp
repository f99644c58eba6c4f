// The video path end to end on clips made by the engine's own encoder: frames come back at
// their times, the player shows the frame its clock has reached, the picture covers a screen of
// another shape by cropping, and damaged files are refused in one log line without a crash.
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/video/FullScreenVideo.h"
#include "engine/video/VideoFile.h"
#include "engine/video/VideoPlayer.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/engine/video/VideoTestClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace dz {
namespace {

using test::FrameGrey;
using test::TestClip;
using test::WriteTestClip;

float MeanGrey(const std::vector<uint8_t>& rgba) {
    double sum = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return static_cast<float>(sum / (rgba.size() / 4 * 3) / 255.0);
}

// The frame whose grey level is nearest the picture's.
int FrameOfPicture(const std::vector<uint8_t>& rgba) {
    const float g = MeanGrey(rgba);
    return static_cast<int>(std::lround((g - 0.1f) / 0.025f));
}

TEST(VideoFile, DecodesEveryFrameAtItsTimeWithItsPicture) {
    TestClip clip;
    clip.frames = 30;
    clip.frameRate = 15;
    const std::string path = WriteTestClip("frames.mp4", clip);
    std::string error;
    auto file = VideoFile::Open(path, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Info().width, 96);
    EXPECT_EQ(file->Info().height, 72);
    EXPECT_NEAR(file->Info().frameRate, 15.0, 1e-6);
    EXPECT_NEAR(file->Info().duration, 2.0, 0.07);
    EXPECT_FALSE(file->Info().hasAudio);
    std::vector<uint8_t> rgba;
    int count = 0;
    double time = 0;
    while (file->DecodeNext(time)) {
        EXPECT_NEAR(time, count / 15.0, 1e-6) << "frame " << count;
        file->ConvertLast(rgba);
        ASSERT_EQ(rgba.size(), 96u * 72u * 4u);
        EXPECT_NEAR(MeanGrey(rgba), FrameGrey(count), 0.01f) << "frame " << count;
        ++count;
    }
    EXPECT_TRUE(file->Error().empty()) << file->Error();
    EXPECT_EQ(count, 30);
}

TEST(VideoFile, SoundTrackDecodesToItsLength) {
    TestClip clip;
    clip.frames = 15; // one second
    clip.audio = true;
    const std::string path = WriteTestClip("sound.mp4", clip);
    std::string error;
    auto file = VideoFile::Open(path, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(file->Info().hasAudio);
    auto sound = file->DecodeAudio(48000, error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_EQ(sound->Channels(), 2);
    // AAC pads a frame or two at the ends.
    EXPECT_NEAR(sound->Length(), 1.0, 0.05);
    float peak = 0;
    for (float s : sound->Samples())
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.5f, 0.1f);
}

TEST(VideoPlayer, ShowsTheLastFrameItsClockHasReached) {
    TestClip clip;
    clip.frames = 30;
    clip.frameRate = 15;
    const std::string path = WriteTestClip("clock.mp4", clip);
    VideoPlayer player;
    std::string error;
    ASSERT_TRUE(player.Open(path, error)) << error;
    player.Start(nullptr);
    EXPECT_EQ(player.ShownFrame(), 0);
    // At 60 frames a second each video frame stays for four screen frames.
    for (int step = 1; step <= 40; ++step) {
        ASSERT_TRUE(player.Advance(1.0 / 60.0));
        const int due = static_cast<int>(std::floor(step / 60.0 * 15.0 + 1e-9));
        ASSERT_EQ(player.ShownFrame(), due) << "screen frame " << step;
        EXPECT_NEAR(player.ShownTime(), due / 15.0, 1e-6);
    }
    // A long frame jumps ahead: the picture is the frame due, not the next one in line.
    ASSERT_TRUE(player.Advance(0.5));
    EXPECT_EQ(player.ShownFrame(), 17);
    EXPECT_EQ(FrameOfPicture(player.Picture()->EditPixels()), 17);
    // It ends when the last frame's time is over, not at its start.
    ASSERT_TRUE(player.Advance(29 / 15.0 - player.Clock()));
    EXPECT_EQ(player.ShownFrame(), 29);
    EXPECT_FALSE(player.Finished());
    EXPECT_FALSE(player.Advance(1.0 / 15.0));
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(FrameOfPicture(player.Picture()->EditPixels()), 29);
}

TEST(VideoPlayer, PlaysItsSoundThroughTheAudioEngine) {
    TestClip clip;
    clip.frames = 15;
    clip.audio = true;
    const std::string path = WriteTestClip("voice.mp4", clip);
    AudioEngineOptions options;
    options.output = AudioEngineOptions::Output::Loopback;
    AudioEngine audio(options);
    VideoPlayer player;
    std::string error;
    ASSERT_TRUE(player.Open(path, error)) << error;
    player.Start(&audio);
    EXPECT_EQ(audio.ActiveVoices(), 1);
    std::vector<float> mix(2 * 4800);
    audio.Update(0.1f);
    ASSERT_TRUE(audio.Render(mix.data(), 4800));
    float peak = 0;
    for (float s : mix)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f);
    player.Stop();
    audio.Update(0.0f);
    EXPECT_EQ(audio.ActiveVoices(), 0);
}

struct CoverCase {
    int vw, vh, sw, sh;
    Rect uv;
};

TEST(VideoPlayer, CoverCropsTheOverflowKeepingTheAspect) {
    const CoverCase cases[] = {
        {640, 480, 1280, 720, {0.0f, 0.125f, 1.0f, 0.75f}},          // 4:3 on 16:9: top and bottom cut
        {1280, 720, 800, 600, {0.125f, 0.0f, 0.75f, 1.0f}},          // 16:9 on 4:3: the sides cut
        {1280, 720, 1920, 1080, {0.0f, 0.0f, 1.0f, 1.0f}},           // same shape: all of it
        {1280, 720, 2520, 1080, {0.0f, 0.119048f, 1.0f, 0.761905f}}, // 16:9 on 21:9
        {0, 0, 1280, 720, {0.0f, 0.0f, 1.0f, 1.0f}},                 // nothing to scale
    };
    for (const CoverCase& c : cases) {
        const Rect uv = CoverUv(c.vw, c.vh, c.sw, c.sh);
        EXPECT_NEAR(uv.x, c.uv.x, 1e-5) << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
        EXPECT_NEAR(uv.y, c.uv.y, 1e-5) << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
        EXPECT_NEAR(uv.width, c.uv.width, 1e-5) << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
        EXPECT_NEAR(uv.height, c.uv.height, 1e-5) << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
    }
}

// A 4:3 picture drawn on a 16:9 screen: it fills the screen edge to edge (no black bars) and its
// top and bottom stripes, which lie in the cut part, are not seen.
class VideoOnScreen : public test::OffscreenRenderTest {};

TEST_F(VideoOnScreen, AFourByThreeClipFillsASixteenByNineScreenByCropping) {
    TestClip clip;
    clip.width = 96;
    clip.height = 72;
    clip.frames = 2;
    clip.pixel = [](int, int x, int y) {
        if (y < 6 || y >= 66) // the top and bottom 1/12: inside the 1/8 that 16:9 cuts away
            return glm::vec4(0, 1, 0, 1);
        return x < 48 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1);
    };
    const std::string path = WriteTestClip("aspect.mp4", clip);
    VideoPlayer player;
    std::string error;
    ASSERT_TRUE(player.Open(path, error)) << error;
    player.Start(nullptr);
    renderer->SetTargetSize({160, 90});
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 160 + x) * 4];
        return glm::vec4(p[0], p[1], p[2], 255) / 255.0f;
    };
    // Both ways to the screen: through the interface canvas, and the blit the game's screen uses.
    for (const bool blit : {false, true}) {
        Canvas2D canvas;
        if (blit) {
            player.Show(*renderer, canvas);
        } else {
            canvas.Begin(160, 90);
            player.Draw(canvas);
            RenderList nothing;
            renderer->Render(nothing, {}, &canvas);
        }
        ASSERT_TRUE(renderer->ReadPixels(pixels));
        const char* way = blit ? "blit" : "canvas";
        for (int y : {0, 2, 45, 87, 89}) {
            EXPECT_TRUE(test::Near(at(1, y), {1, 0, 0, 1}, 0.12f)) << way << ": left edge, row " << y;
            EXPECT_TRUE(test::Near(at(158, y), {0, 0, 1, 1}, 0.12f)) << way << ": right edge, row " << y;
        }
        for (int x = 0; x < 160; x += 4) {
            EXPECT_LT(at(x, 0).g, 0.2f) << way << ": the top stripe shows at column " << x;
            EXPECT_LT(at(x, 89).g, 0.2f) << way << ": the bottom stripe shows at column " << x;
        }
    }
    renderer->SetTargetSize({kWidth, kHeight});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(VideoScreen, AFileThatCannotBePlayedIsRefusedInOneLogLine) {
    const std::string garbage = test::ScratchDir() + "/garbage.mp4";
    WriteBytes(garbage, std::string(4096, '\x5a'));
    const std::string empty = test::ScratchDir() + "/empty.mp4";
    WriteBytes(empty, "");
    const std::string folder = test::ScratchDir() + "/folder.mp4";
    std::filesystem::create_directories(folder);
    TestClip clip;
    const std::string good = WriteTestClip("header-only.mp4", clip);
    // The container's header kept, every picture after it gone.
    const std::string cut = test::ScratchDir() + "/cut.mp4";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WriteBytes(cut, bytes.substr(0, 48));
    }
    for (const std::string& path : {garbage, empty, folder, cut, test::ScratchDir() + "/missing.mp4"}) {
        LogCapture log;
        VideoScreen screen(nullptr);
        EXPECT_FALSE(screen.Start(path)) << path;
        EXPECT_FALSE(screen.Playing()) << path;
        ASSERT_EQ(log.Lines().size(), 1u) << path;
        // A file that is not there is a warning (a build that films no intro has none); one that
        // is there and cannot be played is an error.
        const bool missing = path.ends_with("missing.mp4");
        EXPECT_EQ(log.Lines()[0].level, missing ? LogLevel::Warning : LogLevel::Error) << path;
        EXPECT_NE(log.Lines()[0].text.find(path), std::string::npos) << log.Lines()[0].text;
    }
}

TEST(VideoScreen, APictureStreamDamagedPartWayEndsThePlayWithoutACrash) {
    TestClip clip;
    clip.frames = 45;
    clip.pixel = [](int f, int x, int y) {
        // Noise-like detail so the frames are large and the damage lands among them.
        const float v = std::fmod(static_cast<float>(x * 37 + y * 91 + f * 13) * 0.618f, 1.0f);
        return glm::vec4(v, 1.0f - v, 0.5f, 1.0f);
    };
    const std::string good = WriteTestClip("long.mp4", clip);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2000u);
    // Overwrite a stretch in the middle of the picture data with noise.
    uint32_t seed = 12345;
    for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    const std::string damaged = test::ScratchDir() + "/damaged.mp4";
    WriteBytes(damaged, bytes);
    LogCapture log;
    VideoScreen screen(nullptr);
    if (screen.Start(damaged)) {
        int frames = 0;
        while (screen.Playing() && frames < 600) {
            screen.Advance(1.0 / 60.0);
            ++frames;
        }
        EXPECT_FALSE(screen.Playing());
        EXPECT_LE(frames, 3 * 60 + 2) << "the play must end by the video's own length";
    }
    EXPECT_LE(log.Count(LogLevel::Error), 1);
}

TEST(FullScreenVideo, WithoutAScreenAVideoCountsAsPlayedInOneLine) {
    FullScreenVideo::SetPresenter(nullptr);
    LogCapture log;
    FullScreenVideo::Play("movies/intro-flight.mp4");
    EXPECT_FALSE(FullScreenVideo::Playing());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("movies/intro-flight.mp4"), std::string::npos);
}

} // namespace
} // namespace dz
