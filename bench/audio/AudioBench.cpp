// What sound costs per frame (the audio system's pass, OpenAL's mix) and at load (building every
// synthesised clip).

#include <benchmark/benchmark.h>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <memory>
#include <vector>

namespace {

using namespace dz;

std::unique_ptr<AudioEngine> LoopbackEngine() {
    AudioEngineOptions o;
    o.output = AudioEngineOptions::Output::Loopback;
    return std::make_unique<AudioEngine>(o);
}

// N looping 3D sources that have all played once, moving every frame; the pool holds 32 voices,
// so the pass walks N sources and updates 32 voices.
void BM_AudioFramePass(benchmark::State& state) {
    Log::SetStderr(false);
    auto engine = LoopbackEngine();
    AudioSystem system(*engine);
    World world;
    world.AddSystem(&system);
    AudioClipAsset* clip = LoadAudioClip("helicopter_rotor_loop");
    std::vector<AudioSource*> sources;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& o = world.CreateObject("Source");
        o.transform.SetPosition({float(i % 50), 0.0f, float(i / 50)});
        AudioSource* s = o.AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->spatialBlend = 1.0f;
        s->Play();
        sources.push_back(s);
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        for (size_t i = 0; i < sources.size(); i += 16)
            sources[i]->transform().SetPosition({t, 0.0f, float(i)});
        system.OnFrameEnd(world);
    }
    state.counters["voices"] = engine->ActiveVoices();
}
BENCHMARK(BM_AudioFramePass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// OpenAL Soft mixing one 60 Hz frame (800 stereo frames at 48 kHz) of 32 placed voices: the cost
// the device thread pays.
void BM_MixFrame(benchmark::State& state) {
    auto engine = LoopbackEngine();
    AudioClipPtr clip = AudioClips::Get("wind_loop");
    std::vector<std::unique_ptr<AudioSourceState>> sources;
    for (int i = 0; i < 32; ++i) {
        sources.push_back(std::make_unique<AudioSourceState>(*engine));
        sources.back()->clip = clip;
        sources.back()->loop = true;
        sources.back()->spatialBlend = 1.0f;
        sources.back()->position = {float(i) - 16.0f, 0.0f, 3.0f};
        sources.back()->Play();
    }
    engine->Update(0.0f);
    std::vector<float> out(800 * 2);
    for (auto _ : state) {
        engine->Render(out.data(), 800);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixFrame)->Unit(benchmark::kMicrosecond);

// Building every clip in data/sounds, as a loading screen would.
void BM_BuildAllClips(benchmark::State& state) {
    Log::SetStderr(false);
    for (auto _ : state) {
        AudioClips::Clear();
        AudioClips::LoadAll();
    }
    state.counters["clips"] = double(AudioClips::Available().size());
}
BENCHMARK(BM_BuildAllClips)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
