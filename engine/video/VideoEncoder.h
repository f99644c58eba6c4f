#pragma once
// Writes a video file with libavformat and libavcodec's own encoders (MPEG-4 part 2 pictures,
// AAC sound, the container chosen by the file's extension: .mp4, .mkv, .avi). The game's videos
// are made by its own tools from frames the offscreen renderer draws, so nobody hand-makes them.

#include <cstdint>
#include <memory>
#include <string>

namespace dz {

struct VideoEncodeSettings {
    int width = 1280; // even
    int height = 720; // even
    int frameRate = 30;
    int quality = 4; // MPEG-4 quantiser: 2 (best, largest) to 31
    bool audio = false;
    int audioRate = 48000; // stereo
};

class VideoEncoder {
public:
    // Null on failure, with `error` naming the file.
    static std::unique_ptr<VideoEncoder> Create(const std::string& path, const VideoEncodeSettings& settings,
                                                std::string& error);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One picture, RGBA8 rows from the top, width × height × 4 bytes. Frame n is shown at
    // n / frameRate seconds.
    bool AddFrame(const uint8_t* rgba);
    // Interleaved stereo samples at the settings' rate, in order; any length.
    bool AddAudio(const float* stereo, int frames);
    // Flushes the encoders and writes the file's trailer. False (with `Error()`) if anything failed.
    bool Finish();
    const std::string& Error() const { return error; }

private:
    VideoEncoder() = default;
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string error;
};

} // namespace dz
