/*
 * Measures what a world frame costs when many animated bodies keep changing clips. Three clips are
 * built as JSON in memory and shared by all the bodies, each of which gets its own bone hierarchy,
 * event counter and player. The loop then alternates between switching some players' clips and
 * running a timed frame. The result is one JSON line on stdout, with frame times, cost per player
 * and the footstep events received.
 */
#include "bench/nav/BenchTiming.h"
#include "bench/nav/NavScenes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

namespace dz::bench {
namespace {

// Receives the walk's footstep events, as a game's footstep sounds would.
class FootStepCounter : public Component {
public:
    // One total for all bodies, never reset, so the printed event count also includes the warm-up
    // frames.
    static inline long steps = 0;
    void FootStep() { ++steps; }
    static void Reflect(TypeBuilder<FootStepCounter>& t) {
        t.Message("FootStep", &FootStepCounter::FootStep);
    }
};
DZ_REGISTER_COMPONENT(FootStepCounter)

// A 20-bone body: a chain of five, then three limbs of five. The walk loops 1 s with 9 rotation
// keys per bone, the hips also move; the wave turns the upper limbs over 0.6 s.
const char* kBones[20] = {"hips",
                          "hips/spine",
                          "hips/spine/chest",
                          "hips/spine/chest/neck",
                          "hips/spine/chest/neck/head",
                          "hips/l_thigh",
                          "hips/l_thigh/l_shin",
                          "hips/l_thigh/l_shin/l_foot",
                          "hips/l_thigh/l_shin/l_foot/l_toe",
                          "hips/l_thigh/l_shin/l_foot/l_toe/l_tip",
                          "hips/r_thigh",
                          "hips/r_thigh/r_shin",
                          "hips/r_thigh/r_shin/r_foot",
                          "hips/r_thigh/r_shin/r_foot/r_toe",
                          "hips/r_thigh/r_shin/r_foot/r_toe/r_tip",
                          "hips/spine/chest/l_arm",
                          "hips/spine/chest/l_arm/l_fore",
                          "hips/spine/chest/l_arm/l_fore/l_hand",
                          "hips/spine/chest/r_arm",
                          "hips/spine/chest/r_arm/r_fore"};

// Builds one rotation track for each bone from firstBone to the last, so firstBone must be below
// 20. The nine keys span one full sine period, which makes the first and last match and the loop
// close. Adding the bone index to the phase keeps bones out of step. With amplitude 30 and length
// 1, bone 0 reaches 30 at k = 2, t = 0.25.
ClipPtr MakeClip(const char* name, float length, int firstBone, float amplitude) {
    nlohmann::json tracks = nlohmann::json::array();
    for (int b = firstBone; b < 20; ++b) {
        nlohmann::json rot = nlohmann::json::array();
        for (int k = 0; k <= 8; ++k) {
            const float t = length * static_cast<float>(k) / 8.0f;
            rot.push_back(
                {t, amplitude * std::sin(6.2831853f * static_cast<float>(k) / 8.0f + static_cast<float>(b)),
                 0, 0});
        }
        tracks.push_back({{"path", kBones[b]}, {"rotation", rot}});
    }
    // The first track belongs to firstBone: the hips for walk and run, the left arm for the wave.
    // Its position starts and ends at the same value, so this loops without a jump too.
    tracks[0]["position"] =
        nlohmann::json::array({{0, 0, 1, 0}, {length / 2, 0, 1.05, 0}, {length, 0, 1, 0}});
    return ClipFromJson(
        {{"name", name},
         {"wrapMode", "loop"},
         {"length", length},
         {"tracks", tracks},
         {"events", nlohmann::json::array({{{"time", length / 2}, {"function", "FootStep"}}})}},
        name);
}

} // namespace

int RunClipsScene(int argc, char** argv) {
    // At least one body, because the cost per player divides by n.
    const int n = std::max(1, IntArg(argc, argv, "--n", 500));
    const int frames = std::max(1, IntArg(argc, argv, "--frames", 600));
    const ClipPtr walk = MakeClip("walk", 1.0f, 0, 30), run = MakeClip("run", 0.7f, 0, 45),
                  wave = MakeClip("wave", 0.6f, 15, 60);
    World w;
    std::vector<Animation*> players;
    for (int i = 0; i < n; ++i) {
        GameObject& root = w.CreateObject("body");
        // Rows of 25 bodies, 2 units apart: body 27 stands at x = 4, z = 2.
        root.transform.SetPosition({static_cast<float>(i % 25) * 2, 0, static_cast<float>(i / 25) * 2});
        for (const char* path : kBones) {
            const std::string p(path);
            const auto slash = p.find_last_of('/');
            // Works only because kBones lists parents before their children: "hips/spine" looks up
            // "hips", which already exists, and creates "spine" under it.
            GameObject* parent = slash == std::string::npos ? &root : root.FindDescendant(p.substr(0, slash));
            w.CreateObject(slash == std::string::npos ? p : p.substr(slash + 1), parent);
        }
        root.AddComponent<FootStepCounter>();
        auto* a = root.AddComponent<Animation>();
        a->AddClip(walk);
        a->AddClip(run);
        a->AddClip(wave);
        a->State("wave")->layer = 1;
        // Keeps the wave to the chest and the bones below it, so the legs go on with walk or run.
        a->AddMixingTransform("wave", root.FindDescendant("hips/spine/chest")->transform);
        a->Play("walk");
        // Staggers the starting times so that the bodies are not all in the same pose: body 3
        // starts at 1.11 s, which is 0.11 s into the looping walk.
        a->SetTime("walk", static_cast<float>(i) * 0.37f);
        players.push_back(a);
    }
    Timings t;
    double wall = 0;
    const double wallStart = NowMs();
    // The 30 negative frames are an untimed warm-up in which each player gets its first change.
    // Adding 600 below keeps the remainder from going negative: frame -29 gives 571 % 30 = 1, so
    // bodies 1, 31, 61 and so on change.
    for (int frame = -30; frame < frames; ++frame) {
        // Every player changes what it does twice a second, spread over the frames: cross-fades
        // between walk and run and a wave blended in on the upper body.
        for (int i = (frame + 600) % 30; i < n; i += 30) {
            Animation* a = players[static_cast<size_t>(i)];
            a->CrossFade(a->IsPlaying("run") ? "walk" : "run", 0.3f);
            // Toggles on the current weight. The 0.2 s blend is over well before this player's
            // next turn, 30 frames later, so the weight has settled by then.
            a->Blend("wave", a->State("wave")->weight > 0.5f ? 0.0f : 1.0f, 0.2f);
        }
        // The clock starts after the clip changes, so the samples cover RunFrame alone.
        const double start = NowMs();
        w.RunFrame(1.0 / 60.0);
        if (frame >= 0) {
            t.ms.push_back(NowMs() - start);
        }
    }
    // Unlike the samples, this includes the warm-up and the clip changes, but not the building of
    // the bodies.
    wall = (NowMs() - wallStart) / 1000.0;
    std::printf("{\"scene\":\"clips\",\"n\":%d,\"bones\":20,\"frames\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,"
                "\"us_per_player\":%.2f,\"events\":%ld,\"wall_s\":%.2f}\n",
                n, frames, t.Mean(), t.Percentile(0.99), 1000.0 * t.Mean() / n, FootStepCounter::steps, wall);
    return 0;
}

} // namespace dz::bench
