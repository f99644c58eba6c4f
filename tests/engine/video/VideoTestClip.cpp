/*
 * Generates small video files by passing computed pictures, and a tone if asked for, to the
 * encoder. Each frame's sound follows its picture, and finishing the encoder comes after the last
 * frame. The files go into a temporary folder shared by the whole process.
 */
#include "tests/engine/video/VideoTestClip.h"

#include "engine/video/VideoEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace dz::test {

float FrameGrey(int frame) {
    // Runs from 0.1 to 0.875, then repeats: frame 32 has the grey of frame 0. Tests that turn a
    // grey back into a frame number rely on these two constants.
    return 0.1f + 0.025f * static_cast<float>(frame % 32);
}

std::string ScratchDir() {
    // Made once, on the first call; the process id keeps parallel runs apart.
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("dz-video-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

std::string WriteTestClip(const std::string& name, const TestClip& clip) {
    const std::string path = ScratchDir() + "/" + name;
    VideoEncodeSettings settings;
    settings.width = clip.width;
    settings.height = clip.height;
    settings.frameRate = clip.frameRate;
    settings.quality = 2;
    settings.audio = clip.audio;
    std::string error;
    auto encoder = VideoEncoder::Create(path, settings, error);
    EXPECT_NE(encoder, nullptr) << error;
    // ASSERT macros need a void function, so the failure is recorded above and the exit is made by
    // hand.
    if (!encoder)
        return path;
    std::vector<uint8_t> rgba(static_cast<size_t>(clip.width) * clip.height * 4);
    // Whole samples per channel: 48000 Hz at 15 frames a second would give 3200. A remainder is
    // dropped, leaving the sound slightly shorter than the picture.
    const int audioPerFrame = settings.audioRate / clip.frameRate;
    std::vector<float> tone(static_cast<size_t>(audioPerFrame) * 2);
    for (int f = 0; f < clip.frames; ++f) {
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x) {
                const glm::vec4 c = clip.pixel ? clip.pixel(f, x, y)
                                               : glm::vec4(FrameGrey(f), FrameGrey(f), FrameGrey(f), 1.0f);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * clip.width + x) * 4];
                for (int i = 0; i < 4; ++i)
                    p[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
            }
        EXPECT_TRUE(encoder->AddFrame(rgba.data())) << encoder->Error();
        if (clip.audio) {
            for (int i = 0; i < audioPerFrame; ++i) {
                // Time counts from the clip's start, not the frame's, so the sine continues
                // unbroken from block to block.
                const double t = static_cast<double>(f * audioPerFrame + i) / settings.audioRate;
                tone[static_cast<size_t>(i) * 2] = tone[static_cast<size_t>(i) * 2 + 1] =
                    static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * t));
            }
            EXPECT_TRUE(encoder->AddAudio(tone.data(), audioPerFrame)) << encoder->Error();
        }
    }
    EXPECT_TRUE(encoder->Finish()) << encoder->Error();
    return path;
}

} // namespace dz::test
