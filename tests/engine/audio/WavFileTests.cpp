/*
 * Checks that WAV bytes turn into clips of float samples, or into an error text that names the
 * file. Most cases set a few fields of a WavBuilder, let it lay out the bytes and hand them to
 * ParseWav; the last test goes through real files with LoadWavFile and SaveWavFile. A failed
 * result has an empty clip, so the tests look at the clip first and print the error when one was
 * expected but is not there.
 */
#include "engine/audio/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace dz {
namespace {

// Builds a WAV file in memory; the fields are left open so cases can break them.
struct WavBuilder {
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    std::vector<uint8_t> data;
    bool withFormat = true, withData = true;
    bool extensible = false;   // the WAVE_FORMAT_EXTENSIBLE header, `format` in its sub-format GUID
    int32_t dataSizeDelta = 0; // claims more data than there is when > 0

    // Writes the chunks in file order without checking the fields, so a contradictory header comes
    // out just as it was asked for. Numbers are split by shifts, low byte first, which gives the
    // same file on any host.
    std::vector<std::byte> Build() const {
        std::vector<uint8_t> b;
        auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        auto u16 = [&](uint16_t v) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        };
        tag("RIFF");
        // The RIFF size stays 0 instead of the real length, so the reading cases pass only if the
        // parser does not depend on it.
        u32(0);
        tag("WAVE");
        tag("LIST"); // a chunk we do not know, to be skipped
        u32(3);
        // Three bytes of content and one pad byte, since RIFF chunks start at even offsets. A
        // parser that skipped just the stated 3 bytes would look for the next tag one byte too
        // early.
        b.insert(b.end(), {1, 2, 3, 0});
        if (withFormat) {
            tag("fmt ");
            // The extended form adds a 2-byte size and 22 bytes of extension to the basic 16: 2
            // for valid bits, 4 for the mask and 16 for the GUID.
            u32(extensible ? 40 : 16);
            u16(extensible ? 0xFFFE : format);
            u16(channels);
            u32(rate);
            u32(rate * channels * bits / 8);
            u16(uint16_t(channels * bits / 8));
            u16(bits);
            if (extensible) {
                u16(22);                    // extension size
                u16(bits);                  // valid bits
                u32(channels == 2 ? 3 : 4); // speaker mask
                u16(format);
                // These 14 bytes complete the 16-byte GUID that the format code begins.
                b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                                   0x9B, 0x71});
            }
        }
        if (withData) {
            tag("data");
            // The sum is signed so that a negative delta works too. With 8 bytes of data and a
            // delta of 100 the header claims 108.
            u32(uint32_t(int32_t(data.size()) + dataSizeDelta));
            // No pad byte follows, even for an odd size such as the 3 bytes of the 8-bit case, so
            // a last chunk without padding has to be accepted.
            b.insert(b.end(), data.begin(), data.end());
        }
        std::vector<std::byte> out(b.size());
        std::memcpy(out.data(), b.data(), b.size());
        return out;
    }
};

// Goes through uint16_t so that the shift works on the bit pattern: -32768 is 0x8000 and gives the
// bytes 00 80.
std::vector<uint8_t> Int16s(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> out;
    for (int16_t s : v) {
        out.push_back(uint8_t(uint16_t(s)));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

// Copies the floats as they lie in memory, so the result matches the file's byte order on a
// little-endian host only.
std::vector<uint8_t> Floats(std::initializer_list<float> v) {
    std::vector<uint8_t> out(v.size() * 4);
    std::memcpy(out.data(), std::data(v), out.size());
    return out;
}

TEST(WavFile, ReadsSixteenBitAndFloatSamples) {
    WavBuilder w;
    w.data = Int16s({0, 16384, -32768, 32767});
    WavResult r = ParseWav(w.Build(), "steps.wav", "steps");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->Name(), "steps");
    EXPECT_EQ(r.clip->SampleRate(), 22050);
    EXPECT_EQ(r.clip->Frames(), 4);
    EXPECT_NEAR(r.clip->Length(), 4.0 / 22050, 1e-12);
    // Samples are divided by 32768, so 16384 gives 0.5 and 32767 stays just below 1. These
    // quotients are exact in a float, which is why plain equality works.
    EXPECT_EQ(r.clip->Samples(), (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));

    WavBuilder f;
    f.format = 3;
    f.bits = 32;
    f.channels = 2;
    f.data = Floats({0.25f, -0.25f, 1.0f, -1.0f, 0.5f}); // a ragged last frame is dropped
    r = ParseWav(f.Build(), "wind.wav", "wind");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->Channels(), 2);
    // Five floats are 20 bytes; at 8 bytes a frame that is two whole frames with 4 bytes over.
    EXPECT_EQ(r.clip->Frames(), 2);
    EXPECT_EQ(r.clip->Samples(), (std::vector<float>{0.25f, -0.25f, 1.0f, -1.0f}));
}

TEST(WavFile, ReadsOtherDepthsAndTheExtensibleHeader) {
    struct Case {
        const char* what;
        uint16_t format, bits;
        bool extensible;
        std::vector<uint8_t> data;
        std::vector<float> expected;
    };
    // 8-bit samples are unsigned around 128, so 192 gives 64 / 128 = 0.5 and 0 gives -1. The
    // 24-bit ones are signed, low byte first: 0x400000 / 0x800000 is 0.5, and 0x800000 itself is
    // negative full scale.
    const Case cases[] = {
        {"8-bit", 1, 8, false, {128, 192, 0}, {0.0f, 0.5f, -1.0f}},
        {"24-bit", 1, 24, false, {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}, {0.5f, -1.0f}},
        {"extensible 16-bit", 1, 16, true, Int16s({-16384}), {-0.5f}},
        {"extensible float", 3, 32, true, Floats({0.75f}), {0.75f}},
    };
    for (const Case& c : cases) {
        WavBuilder w;
        w.format = c.format;
        w.bits = c.bits;
        w.extensible = c.extensible;
        w.data = c.data;
        WavResult r = ParseWav(w.Build(), "x.wav", "x");
        ASSERT_TRUE(r.clip) << c.what << ": " << r.error;
        EXPECT_EQ(r.clip->Samples(), c.expected) << c.what;
    }
}

TEST(WavFile, BadDataGivesAnErrorNamingTheFile) {
    struct Case {
        const char* what;
        void (*breakIt)(WavBuilder&);
        const char* message;
    };
    const Case cases[] = {
        {"24-bit float",
         [](WavBuilder& w) {
             w.format = 3;
             w.bits = 24;
         },
         "unsupported sample format"},
        {"compressed", [](WavBuilder& w) { w.format = 2; }, "unsupported sample format"},
        {"six channels", [](WavBuilder& w) { w.channels = 6; }, "6 channels"},
        {"zero rate", [](WavBuilder& w) { w.rate = 0; }, "sample rate 0"},
        {"no format", [](WavBuilder& w) { w.withFormat = false; }, "no format chunk"},
        {"no data", [](WavBuilder& w) { w.withData = false; }, "no data chunk"},
        {"truncated", [](WavBuilder& w) { w.dataSizeDelta = 100; }, "data chunk is truncated"},
        {"nan sample",
         [](WavBuilder& w) {
             w.format = 3;
             w.bits = 32;
             // The first sample is valid, so the check has to look beyond it.
             w.data = Floats({0.0f, NAN});
         },
         "not a finite number"},
    };
    for (const Case& c : cases) {
        WavBuilder w;
        // Without further changes this is a readable 16-bit mono file, so the error comes from
        // what breakIt does.
        w.data = Int16s({1, 2, 3, 4});
        c.breakIt(w);
        WavResult r = ParseWav(w.Build(), "data/sounds/broken.wav", "broken");
        EXPECT_FALSE(r.clip) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this demands
        // that the message begins with the path.
        EXPECT_EQ(r.error.rfind("data/sounds/broken.wav: ", 0), 0u) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    }

    std::vector<std::byte> text(40, std::byte{'x'});
    EXPECT_NE(ParseWav(text, "a.wav", "a").error.find("a.wav: not a RIFF/WAVE file"), std::string::npos);
    EXPECT_NE(ParseWav({}, "a.wav", "a").error.find("not a RIFF/WAVE"), std::string::npos);
}

TEST(WavFile, LoadsFromDiskAndReportsMissingFiles) {
    auto dir = std::filesystem::temp_directory_path() / ("dz_wav_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WavBuilder w;
    w.data = Int16s({100, -100});
    auto bytes = w.Build();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir / "click.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    WavResult r = LoadWavFile((dir / "click.wav").string());
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->Name(), "click");
    // What we write reads back (to 16-bit precision), stereo included.
    auto stereo = std::make_shared<AudioClip>("s", 32000, 2, std::vector<float>{0.5f, -0.5f, 2.0f, -0.25f});
    std::string error;
    ASSERT_TRUE(SaveWavFile(*stereo, (dir / "out.wav").string(), error)) << error;
    r = LoadWavFile((dir / "out.wav").string());
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->SampleRate(), 32000);
    EXPECT_EQ(r.clip->Channels(), 2);
    // Stops the test on a mismatch, because the loop below indexes 2 frames of 2 channels, four
    // samples.
    ASSERT_EQ(r.clip->Frames(), 2);
    const float expected[] = {0.5f, -0.5f, 1.0f, -0.25f}; // clamped to full scale
    // The tolerance is slightly wider than one 16-bit step of 1 / 32768, so full scale may read
    // back as 32767 / 32768.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r.clip->Samples()[size_t(i)], expected[i], 1.0 / 32000) << i;
    // The parent directories do not exist, and saving is expected to fail rather than create them.
    EXPECT_FALSE(SaveWavFile(*stereo, (dir / "no" / "such" / "dir.wav").string(), error));
    EXPECT_NE(error.find("dir.wav: cannot be written"), std::string::npos);

    r = LoadWavFile((dir / "gone.wav").string());
    EXPECT_FALSE(r.clip);
    EXPECT_NE(r.error.find("gone.wav: no such file"), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace dz
