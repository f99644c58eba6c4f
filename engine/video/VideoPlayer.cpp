/*
 * Plays a video against a clock that the caller pushes forward. Open decodes the first picture
 * ahead and the whole sound track, Start zeroes the clock and starts the sound, and Advance
 * consumes the frames that have come due, keeping one decoded frame waiting until the stream ends.
 * Draw and Show only read the resulting texture, and paint black while shown is still -1.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSourceState.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace dz {

// Cuts the axis on which the video overflows and centres what is left. A 1920×1080 video on a
// 1024×768 screen has aspects 1.778 and 1.333, so w is 0.75 and the rect starts at x 0.125. A zero
// or negative size returns the whole picture before it can reach the divisions.
Rect CoverUv(int videoWidth, int videoHeight, int screenWidth, int screenHeight) {
    if (videoWidth <= 0 || videoHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return Rect{0, 0, 1, 1};
    const double video = static_cast<double>(videoWidth) / videoHeight;
    const double screen = static_cast<double>(screenWidth) / screenHeight;
    if (video > screen) { // wider than the screen: the sides are cut
        const float w = static_cast<float>(screen / video);
        return Rect{(1.0f - w) * 0.5f, 0.0f, w, 1.0f};
    }
    const float h = static_cast<float>(video / screen); // taller: top and bottom are cut
    return Rect{0.0f, (1.0f - h) * 0.5f, 1.0f, h};
}

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    Stop();
}

const std::string& VideoPlayer::StreamError() const {
    static const std::string none;
    return file ? file->Error() : none;
}

const VideoInfo& VideoPlayer::Info() const {
    static const VideoInfo none;
    return file ? file->Info() : none;
}

bool VideoPlayer::Open(const std::string& path, std::string& error) {
    Stop();
    file.reset();
    picture.reset();
    sound.reset();
    finished = false;
    // Held in a local until every step that can fail is past, so a failed Open leaves file null.
    std::unique_ptr<VideoFile> opened = VideoFile::Open(path, error);
    if (!opened)
        return false;
    double first = 0;
    if (!opened->DecodeNext(first)) {
        error = opened->Error().empty() ? path + ": the video holds no pictures" : opened->Error();
        return false;
    }
    const VideoInfo& info = opened->Info();
    picture = Texture::FromPixels(info.width, info.height, TextureFormat::Rgba8,
                                  std::vector<uint8_t>(static_cast<size_t>(info.width) * info.height * 4, 0),
                                  true, false);
    if (!picture) {
        error = path + ": cannot make the picture's texture";
        return false;
    }
    picture->SetClampToEdge(true);
    if (info.hasAudio) {
        std::string soundError;
        // A failure here fills error although Open still returns true.
        sound = opened->DecodeAudio(48000, soundError);
        // A broken sound track leaves a silent video, not none.
        if (!sound)
            error = soundError;
    }
    file = std::move(opened);
    nextTime = first;
    haveNext = true;
    clock = 0;
    shown = -1;
    shownTime = -1;
    return true;
}

// Resets the clock but not the decoder, so playing again from the first frame takes another Open.
void VideoPlayer::Start(AudioEngine* audio) {
    if (!file)
        return;
    clock = 0;
    if (audio && sound) {
        voice = std::make_unique<AudioSourceState>(*audio);
        voice->clip = sound;
        voice->spatialBlend = 0.0f;
        voice->Play();
    }
    Advance(0.0);
}

bool VideoPlayer::Advance(double seconds) {
    if (!file || finished)
        return false;
    if (seconds > 0)
        clock += seconds;
    const VideoInfo& info = file->Info();
    const double frameLength = info.frameRate > 0 ? 1.0 / info.frameRate : 0.0;
    // Small slack so a clock that reaches a frame's time by adding frame lengths shows it.
    constexpr double kSlack = 1e-6;
    // At 25 frames a second with the clock at 0.10, the frames at 0 and 0.04 have ended and are
    // only counted, the one at 0.08 is converted, and the one at 0.12 stays waiting.
    while (haveNext && nextTime <= clock + kSlack) {
        ++shown;
        shownTime = nextTime;
        // Convert only the last frame that is due; the ones the clock has passed are never seen.
        const bool passed = frameLength > 0 && nextTime + frameLength <= clock + kSlack;
        if (!passed) {
            // Must precede DecodeNext, which replaces the frame that ConvertLast reads.
            file->ConvertLast(picture->EditPixels());
        }
        haveNext = file->DecodeNext(nextTime);
    }
    if (!haveNext && !file->Error().empty()) {
        finished = true; // damaged part way: what was shown is all there is
    } else if (!haveNext) {
        // When the container gives no duration this is 0 and the last frame's own end decides:
        // shown at 9.96 with 0.04 per frame, the video ends at 10.0.
        const double end = std::max(info.duration, shownTime + frameLength);
        if (clock + kSlack >= end)
            finished = true;
    }
    return !finished;
}

void VideoPlayer::Stop() {
    if (voice)
        voice->Stop();
    voice.reset();
}

void VideoPlayer::Show(Renderer& renderer, Canvas2D& scratch) const {
    const glm::ivec2 size = renderer.TargetSize();
    if (picture && shown >= 0) {
        // A picture exists only once Open has passed its last failure, so file is set here.
        const VideoInfo& info = file->Info();
        renderer.RenderPicture(*picture, CoverUv(info.width, info.height, size.x, size.y));
        return;
    }
    static const RenderList nothing;
    scratch.Begin(size.x, size.y);
    Draw(scratch);
    renderer.Render(nothing, {}, &scratch);
}

void VideoPlayer::Draw(Canvas2D& canvas) const {
    const Rect screen{0, 0, static_cast<float>(canvas.Width()), static_cast<float>(canvas.Height())};
    // The picture covers the whole screen once there is one; until then it is black.
    if (!picture || shown < 0) {
        canvas.DrawRect(screen, glm::vec4(0, 0, 0, 1));
        return;
    }
    const VideoInfo& info = file->Info();
    canvas.DrawImage(screen, picture.get(), glm::vec4(1.0f),
                     CoverUv(info.width, info.height, canvas.Width(), canvas.Height()));
}

} // namespace dz
