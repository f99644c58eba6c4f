#pragma once
// A player of named clip states: the clip animation component's engine, free of the object model.
//
// Each state plays one clip with its own speed, time, weight, layer and wrap mode; a state may be
// limited to sub-trees (mixing paths). Advance moves time, weights, queued cross-fades and
// events; Evaluate blends the playing states into a pose (see PoseBlender for the layer rule).

#include "engine/anim/AnimationClip.h"
#include "engine/anim/PoseBlender.h"

#include <string>
#include <string_view>
#include <vector>

namespace dz {

constexpr float kDefaultFadeLength = 0.3f;

enum class PlayMode { StopSameLayer, StopAll };
enum class QueueMode { CompleteOthers, PlayNow };

struct ClipState {
    std::string name;
    ClipPtr clip;
    float speed = 1.0f;  // negative plays backward
    float time = 0.0f;   // seconds; loop and ping-pong states keep counting past the length
    float weight = 0.0f; // contribution on its layer
    bool enabled = false;
    int layer = 0;
    WrapMode wrapMode = WrapMode::Once;

    float Length() const { return clip->length; }
    float NormalizedTime() const { return time / clip->length; }
    // Clip time that is sampled for the state's time under its wrap mode.
    float WrappedTime() const;

    // Internal bookkeeping of the player.
    std::vector<std::string> mixingPaths;
    std::vector<int> channelOfCurve; // -1 where a mixing path excludes the curve
    int cloneOf = -1;                // queued cross-fades play copies of their state
    bool fading = false;
    float fadeTarget = 0.0f;
    float fadeRate = 0.0f;
    bool stopWhenFaded = false;
    bool startPending = false; // the next advance includes the current time in its event pass
    bool finalSample = false;  // a once state that ended this frame is sampled at its end once more
    float finalWeight = 0.0f;
    float finalTime = 0.0f;
};

struct FiredEvent {
    int state;
    const ClipEvent* event;
};

class ClipPlayer {
public:
    // Adds a state for the clip under `name` (its own name when empty); replaces a state of the
    // same name. Returns the state's index.
    int AddClip(ClipPtr clip, std::string name = {});
    void RemoveClip(std::string_view name);
    int Find(std::string_view name) const; // -1 when absent
    ClipState* State(std::string_view name);
    ClipState& StateAt(int i) { return states[static_cast<size_t>(i)]; }
    const ClipState& StateAt(int i) const { return states[static_cast<size_t>(i)]; }
    int StateCount() const { return static_cast<int>(states.size()); }
    int ClipCount() const; // states that are not queued copies

    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    bool PlayDefault(PlayMode mode = PlayMode::StopSameLayer); // the first clip
    void Stop(std::string_view name);
    void StopAll();
    void Rewind(std::string_view name);
    void RewindAll();
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;
    bool CrossFade(std::string_view name, float fadeLength = kDefaultFadeLength,
                   PlayMode mode = PlayMode::StopSameLayer);
    bool CrossFadeQueued(std::string_view name, float fadeLength = kDefaultFadeLength,
                         QueueMode mode = QueueMode::CompleteOthers);
    bool Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = kDefaultFadeLength);

    void SetTime(int state, float time);
    void SetNormalizedTime(int state, float normalizedTime);
    void SetEnabled(int state, bool enabled);
    void SetLayer(int state, int layer);
    // Limits the state to `path` and, when recursive, everything below it.
    void AddMixingPath(std::string_view name, std::string path, bool recursive = true);
    void RemoveMixingPath(std::string_view name, std::string_view path);

    // Moves every playing state on by dt seconds; the events passed are in Events() until the
    // next call.
    void Advance(float dt);
    const std::vector<FiredEvent>& Events() const { return events; }
    // Blends the playing states into the pose; the blender must be sized for Channels().
    void Evaluate(PoseBlender& pose);

    const ChannelTable& Channels() const { return channels; }

private:
    void Bind(ClipState& s);
    void StopState(ClipState& s);
    void StartState(ClipState& s);
    void StopLayer(int layer, int except, PlayMode mode);
    void FadeTo(ClipState& s, float target, float fadeLength, bool stopWhenFaded);
    void CollectEvents(int index, float from, float to, bool includeFrom);
    bool LayerDone(int layer) const;
    int MakeClone(int source);
    void CrossFadeIndex(int index, float fadeLength, PlayMode mode);
    void SortLayers();

    struct Queued {
        int source;
        float fadeLength;
    };
    std::vector<ClipState> states;
    std::vector<Queued> queued;
    std::vector<FiredEvent> events;
    std::vector<std::pair<float, int>> passes; // scratch for one state's event passes
    std::vector<int> byLayer;                  // state indices, highest layer first
    ChannelTable channels;
};

} // namespace dz
