#pragma once
// Plays a video file against its own clock: the picture shown is the last frame whose time has
// come, its sound plays through the audio engine from the start, and frames the clock has
// passed are decoded without being converted. The picture is drawn full screen on black,
// scaled to fill the screen keeping its aspect (the overflow cropped).

#include "engine/render/Canvas2D.h"
#include "engine/video/VideoFile.h"

#include <memory>
#include <string>

namespace dz {

class AudioEngine;
class Renderer;
class AudioSourceState;
class Texture;

// The part of a video's picture, in texture coordinates, that fills a screen of the given size
// when the picture is scaled to cover it keeping its aspect (centred).
Rect CoverUv(int videoWidth, int videoHeight, int screenWidth, int screenHeight);

class VideoPlayer {
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Opens the file and decodes its sound. False with `error` (one line naming the file).
    bool Open(const std::string& path, std::string& error);
    // Starts the clock at 0 and the sound (audio null: silent) and shows the first frame.
    void Start(AudioEngine* audio);
    // Moves the video's clock on and decodes up to the frame due then. False once the video has
    // ended: the clock is past the last frame's end.
    bool Advance(double seconds);
    void Stop();

    bool IsOpen() const { return file != nullptr; }
    bool Finished() const { return finished; }
    double Clock() const { return clock; }
    // The frame on screen: its index from 0 and its time (-1 before the first).
    int64_t ShownFrame() const { return shown; }
    double ShownTime() const { return shownTime; }
    const VideoInfo& Info() const;
    // Why the picture stream stopped early (empty while it plays or after a clean end).
    const std::string& StreamError() const;
    Texture* Picture() const { return picture.get(); }

    // Black over the whole canvas, the picture over it scaled to cover it.
    void Draw(Canvas2D& canvas) const;
    // The same as the renderer's whole frame: the picture blitted over the target (cheaper than
    // a canvas quad), or black through `scratch` before the first picture.
    void Show(Renderer& renderer, Canvas2D& scratch) const;

private:
    std::unique_ptr<VideoFile> file;
    std::shared_ptr<Texture> picture;
    std::shared_ptr<const AudioClip> sound;
    std::unique_ptr<AudioSourceState> voice;
    double clock = 0;
    double nextTime = 0; // time of the decoded frame waiting to be shown
    bool haveNext = false;
    int64_t shown = -1;
    double shownTime = -1;
    bool finished = false;
};

} // namespace dz
