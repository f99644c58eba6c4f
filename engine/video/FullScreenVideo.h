#pragma once
// The one full-screen video of the game (the intro flight of fly levels). Whoever owns a screen
// installs a presenter that plays it over everything, unskippable, while the world does not run;
// game code only asks for a file and waits while `Playing()`. Without a presenter (headless runs,
// scenarios, tests) a video counts as played at once, with one log line naming the file.

#include <string>

namespace dz {

class FullScreenVideo {
public:
    class Presenter {
    public:
        virtual ~Presenter() = default;
        // Opens and starts the file; false (having logged why, once) when it cannot be played.
        virtual bool Start(const std::string& file) = 0;
        virtual bool Playing() const = 0;
    };

    // The presenter stays installed until replaced or cleared with null.
    static void SetPresenter(Presenter* presenter);
    static Presenter* CurrentPresenter();

    // `file` is relative to the data root or absolute. A missing or unreadable file is reported
    // in one log line and skipped.
    static void Play(const std::string& file);
    static bool Playing();
};

} // namespace dz

#include "engine/video/VideoPlayer.h"

namespace dz {

class AudioEngine;
class Canvas2D;

// The presenter of a screen: plays the file with its sound and draws it each frame it is given.
class VideoScreen : public FullScreenVideo::Presenter {
public:
    explicit VideoScreen(AudioEngine* audio) : audio(audio) {}

    bool Start(const std::string& file) override;
    bool Playing() const override { return playing; }

    // Moves the video on by the frame's real time. After the last frame `Playing()` turns false
    // and the sound stops; the last picture can still be shown that frame.
    void Advance(double seconds);

    const VideoPlayer& Player() const { return player; }

private:
    AudioEngine* audio;
    VideoPlayer player;
    std::string file;
    bool playing = false;
};

} // namespace dz
