// What a frame of the full-screen video costs at 1280 x 720: decoding the frame the clock has
// reached, converting it to RGBA, uploading it and drawing it over the screen (the renderer is
// finished each frame so the upload and the draw are counted, not queued).
//
//   build/bin/bench_video [--benchmark_filter=...]    (taskset -c 0,1 for the 2-core figure)
//
// It plays the generated intro flight (build/generated/movies/intro-flight.mp4) when the build
// has made it, else a clip of the same size and rate with moving detail made here.
//
// Target: under 8 ms a frame on 2 cores.
#include "engine/render/Canvas2D.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/DataPaths.h"
#include "engine/video/VideoEncoder.h"
#include "engine/video/VideoPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace dz {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kRate = 30;

std::string MakeClip() {
    const std::string path = (std::filesystem::temp_directory_path() / "dz-bench-video.mp4").string();
    VideoEncodeSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.frameRate = kRate;
    s.quality = 3;
    std::string error;
    auto enc = VideoEncoder::Create(path, s, error);
    if (!enc)
        return {};
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int f = 0; f < 3 * kRate; ++f) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                const float u = std::sin((x + 4 * f) * 0.031f) * std::cos((y - 2 * f) * 0.027f);
                p[0] = static_cast<uint8_t>(120 + 100 * u);
                p[1] = static_cast<uint8_t>(110 + 60 * std::sin(x * 0.011f + y * 0.007f + f * 0.1f));
                p[2] = static_cast<uint8_t>((x ^ y ^ f) & 0x3f) + 80;
                p[3] = 255;
            }
        enc->AddFrame(rgba.data());
    }
    return enc->Finish() ? path : std::string();
}

std::string ClipToPlay() {
    const std::string generated = DataOrGeneratedPath("movies/intro-flight.mp4");
    if (std::filesystem::exists(generated))
        return generated;
    return MakeClip();
}

void BM_VideoFrame(benchmark::State& state) {
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        state.SkipWithError("no offscreen context");
        return;
    }
    Renderer renderer(*context);
    renderer.SetTargetSize({kWidth, kHeight});
    const std::string clip = ClipToPlay();
    VideoPlayer player;
    std::string error;
    if (clip.empty() || !player.Open(clip, error)) {
        state.SkipWithError(("cannot open the clip: " + error).c_str());
        return;
    }
    player.Start(nullptr);
    const double step = player.Info().frameRate > 0 ? 1.0 / player.Info().frameRate : 1.0 / kRate;
    Canvas2D canvas;
    for (auto _ : state) {
        if (!player.Advance(step)) {
            state.PauseTiming();
            player.Open(clip, error);
            player.Start(nullptr);
            state.ResumeTiming();
        }
        player.Show(renderer, canvas);
        renderer.Finish();
    }
    state.SetLabel(std::to_string(player.Info().width) + "x" + std::to_string(player.Info().height) + " " +
                   std::filesystem::path(clip).filename().string());
}
BENCHMARK(BM_VideoFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The two halves of a frame: decoding and converting only, and showing only (the same picture
// uploaded again and drawn).
void BM_VideoDecode(benchmark::State& state) {
    const std::string clip = ClipToPlay();
    VideoPlayer player;
    std::string error;
    if (clip.empty() || !player.Open(clip, error)) {
        state.SkipWithError(("cannot open the clip: " + error).c_str());
        return;
    }
    player.Start(nullptr);
    const double step = 1.0 / std::max(player.Info().frameRate, 1.0);
    for (auto _ : state) {
        if (!player.Advance(step)) {
            state.PauseTiming();
            player.Open(clip, error);
            player.Start(nullptr);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_VideoDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VideoShow(benchmark::State& state) {
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        state.SkipWithError("no offscreen context");
        return;
    }
    Renderer renderer(*context);
    renderer.SetTargetSize({kWidth, kHeight});
    const std::string clip = ClipToPlay();
    VideoPlayer player;
    std::string error;
    if (clip.empty() || !player.Open(clip, error)) {
        state.SkipWithError(("cannot open the clip: " + error).c_str());
        return;
    }
    player.Start(nullptr);
    Canvas2D canvas;
    for (auto _ : state) {
        player.Picture()->EditPixels(); // marks the picture for upload, as a new frame does
        player.Show(renderer, canvas);
        renderer.Finish();
    }
}
BENCHMARK(BM_VideoShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace dz

BENCHMARK_MAIN();
