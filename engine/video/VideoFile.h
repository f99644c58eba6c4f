#pragma once
// A video file read through libavformat and libavcodec: its picture frames one after another as
// RGBA with their presentation times, and its sound track decoded whole into a clip for the audio
// engine. Frames that are decoded but not shown (the player fell behind the video's clock) skip
// the colour conversion, which is most of a frame's cost.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dz {

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0; // frames a second (the stream's average rate)
    double duration = 0;  // seconds, as the container says (0 when it does not)
    bool hasAudio = false;
};

// libav's own messages go nowhere: the video code reports what matters in the game's log,
// one line per failure. Called by everything here that opens a file; once is enough.
void QuietLibav();

class VideoFile {
public:
    // Opens the file and its first video stream. Null on failure, with `error` saying why in one
    // line that names the file.
    static std::unique_ptr<VideoFile> Open(const std::string& path, std::string& error);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    const VideoInfo& Info() const { return info; }
    const std::string& Path() const { return path; }

    // Decodes the next frame; false at the end of the stream or on a damaged stream (then
    // `Error()` is not empty). `time` is its presentation time in seconds from the first frame.
    bool DecodeNext(double& time);
    // The last decoded frame converted to RGBA8, rows from the top, width × height × 4 bytes.
    // `rgba` is resized only when its size is wrong, so a reused buffer costs no allocation.
    void ConvertLast(std::vector<uint8_t>& rgba);
    const std::string& Error() const { return error; }

    // The whole sound track as a stereo float clip at `sampleRate` (null when there is none or
    // it cannot be decoded; `error` then says why).
    std::shared_ptr<const AudioClip> DecodeAudio(int sampleRate, std::string& error) const;

private:
    VideoFile() = default;
    struct Impl;
    std::unique_ptr<Impl> impl;
    VideoInfo info;
    std::string path;
    std::string error;
};

} // namespace dz
