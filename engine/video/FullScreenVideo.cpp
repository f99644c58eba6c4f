/*
 * Passes requests for a full-screen video to whichever presenter is installed, and implements the
 * screen that opens and plays one. Play drops the result of the presenter's Start, so a caller
 * learns that a file was skipped only by Playing being false. VideoScreen raises its playing flag
 * once the file has opened, and Advance lowers it when the player runs out of pictures or its
 * stream fails.
 */
#include "engine/video/FullScreenVideo.h"

#include "engine/core/Log.h"
#include "engine/scene/DataPaths.h"

#include <cstdio>
#include <filesystem>

namespace dz {
namespace {
// Not owned: nothing here deletes it, so whoever installed a presenter must replace or clear it
// before destroying it.
FullScreenVideo::Presenter* presenter = nullptr;
} // namespace

void FullScreenVideo::SetPresenter(Presenter* p) {
    presenter = p;
}

FullScreenVideo::Presenter* FullScreenVideo::CurrentPresenter() {
    return presenter;
}

void FullScreenVideo::Play(const std::string& file) {
    if (!presenter) {
        Log::Info("video: " + file + " counts as played (no screen to show it on)");
        return;
    }
    presenter->Start(file);
}

bool FullScreenVideo::Playing() {
    return presenter && presenter->Playing();
}

} // namespace dz

namespace dz {

bool VideoScreen::Start(const std::string& name) {
    file = name;
    std::string error;
    const std::string path = DataOrGeneratedPath(name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A build that does not film the intro (the sanitizer trees) has no file: said, not a fault.
        Log::Warning("video: " + path + " is missing; skipped");
        playing = false;
        return false;
    }
    if (!player.Open(path, error)) {
        Log::Error("video: " + error + "; skipped");
        playing = false;
        return false;
    }
    // An open that succeeds can still fill in error; that costs only the sound.
    if (!error.empty())
        Log::Warning("video: " + error + "; played without sound");
    const VideoInfo& info = player.Info();
    char line[160];
    std::snprintf(line, sizeof line, " (%d x %d, %.2f frames a second, %.2f s)", info.width, info.height,
                  info.frameRate, info.duration);
    Log::Info("video: playing " + name + line);
    player.Start(audio);
    playing = true;
    return true;
}

void VideoScreen::Advance(double seconds) {
    if (!playing)
        return;
    if (!player.Advance(seconds)) {
        if (!player.StreamError().empty())
            Log::Error("video: " + player.StreamError() + "; the rest is skipped");
        player.Stop();
        playing = false;
    }
}

} // namespace dz
