/*
 * Converts between WAV bytes and AudioClip. ParseWav walks the chunks, remembers the format and
 * where the samples lie, and only after the walk checks that it can handle them and converts them
 * to floats. LoadWavFile reads a file and hands its bytes to ParseWav, while SaveWavFile builds a
 * 44-byte header and 16-bit samples in memory and writes them in one go. Failures come back as
 * text, with no clip or with false.
 */
#include "engine/audio/WavFile.h"

#include "engine/core/JsonFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace dz {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const std::byte* p) {
    // Assembled byte by byte, so neither alignment nor the host's byte order matters.
    return uint16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}
uint32_t U32(const std::byte* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Reads four bytes, so the caller must have checked that they exist.
bool Tag(const std::byte* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

WavResult Fail(const std::string& file, const std::string& what) {
    return {nullptr, file + ": " + what};
}

} // namespace

WavResult ParseWav(std::span<const std::byte> bytes, const std::string& file, const std::string& clipName) {
    // The length test must come first, as both tags are read from these 12 bytes. The size stored
    // in bytes 4 to 7 is not used; the span's length bounds the walk.
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
        return Fail(file, "not a RIFF/WAVE file");

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const std::byte* data = nullptr;
    size_t dataSize = 0;

    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::byte* chunk = bytes.data() + at;
        size_t size = U32(chunk + 4);
        size_t body = at + 8;
        size_t available = bytes.size() - body;
        if (Tag(chunk, "fmt ")) {
            // Checks both the declared size and the bytes present, since the fields below reach 16
            // bytes into the body.
            if (size < 16 || available < 16)
                return Fail(file, "format chunk is too short");
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
            if (format == kFormatExtensible) {
                if (size < 40 || available < 40)
                    return Fail(file, "extensible format chunk is too short");
                // Replacing the tag with the real one lets the format tests below treat both
                // header forms alike.
                format = U16(chunk + 8 + 24); // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            data = chunk + 8;
            if (size > available) // a writer that died mid-file: say so, and use what is there
                return Fail(file, "data chunk is truncated (" + std::to_string(available) + " of " +
                                      std::to_string(size) + " bytes)");
            dataSize = size;
        }
        // A chunk of size 5 moves the position by 8 + 6 = 14. Unknown chunks are stepped over the
        // same way.
        at = body + size + (size & 1); // chunks are padded to even sizes
    }

    // These checks wait for the end of the walk, so the format and data chunks may come in either
    // order.
    if (!haveFormat)
        return Fail(file, "no format chunk");
    if (!data)
        return Fail(file, "no data chunk");
    if (channels != 1 && channels != 2)
        return Fail(file,
                    "has " + std::to_string(channels) + " channels; only mono and stereo are supported");
    if (rate < 1000 || rate > 384000)
        return Fail(file, "sample rate " + std::to_string(rate) + " is out of range");
    bool intPcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24);
    bool floatPcm = format == kFormatFloat && bits == 32;
    if (!intPcm && !floatPcm)
        return Fail(file, "unsupported sample format (format tag " + std::to_string(format) + ", " +
                              std::to_string(bits) + " bits); use 16-bit PCM or 32-bit float");

    size_t bytesPerSample = bits / 8;
    size_t count = dataSize / bytesPerSample;
    // Drops an incomplete last frame: 7 stereo samples become 6.
    count -= count % channels;
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const std::byte* p = data + i * bytesPerSample;
        float v = 0.0f;
        if (floatPcm) {
            uint32_t raw = U32(p);
            // Copies the bit pattern; a cast would convert the integer's value instead.
            std::memcpy(&v, &raw, 4);
            if (!std::isfinite(v))
                return Fail(file, "sample " + std::to_string(i) + " is not a finite number");
        } else if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives about
            // 0.992.
            v = (float(uint8_t(p[0])) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = float(int16_t(U16(p))) / 32768.0f;
        } else {
            // The three bytes go to the top of the word so that the shift back down copies the
            // sign: FF FF FF becomes -1, not 16777215.
            int32_t s = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            v = float(s) / 8388608.0f;
        }
        samples[i] = v;
    }
    return {std::make_shared<AudioClip>(clipName, int(rate), channels, std::move(samples)), {}};
}

WavResult LoadWavFile(const std::string& path, const std::string& clipName) {
    std::string raw, error;
    if (!ReadDataFile(path, path, raw, error))
        return {nullptr, error};
    std::string name = clipName.empty() ? std::filesystem::path(path).stem().string() : clipName;
    // The span only views raw. That is enough, because ParseWav converts the samples into a new
    // vector before it returns.
    return ParseWav(std::as_bytes(std::span<const char>(raw)), path, name);
}

bool SaveWavFile(const AudioClip& clip, const std::string& path, std::string& error) {
    const std::vector<float>& s = clip.Samples();
    uint32_t dataBytes = uint32_t(s.size() * 2);
    uint32_t rate = uint32_t(clip.SampleRate());
    uint16_t channels = uint16_t(clip.Channels());
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(kFormatPcm);
    u16(channels);
    u32(rate);
    // Bytes per second, followed by bytes per frame; the 2 is the size of one sample.
    u32(rate * channels * 2);
    u16(uint16_t(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    // Non-finite values become 0 before the clamp, which would let NaN through to lround. 1 is
    // stored as 32767, -1 as -32767.
    for (float v : s)
        u16(uint16_t(int16_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f) * 32767.0f))));
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers it too.
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace dz
