#pragma once
// The clip animation component: named clips played as states on the object and its descendants
// (see ClipPlayer for the rules). Sampled by the animation system at the animation point of the
// frame; clip events call methods on this object through named messages.

#include "engine/anim/ClipPlayer.h"
#include "engine/anim/PoseTargets.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace dz {

class AnimationSystem;

class Animation : public Component {
public:
    // Scene data.
    std::vector<std::string> clips; // clip names from data/animations, each a state
    std::string clip;               // the default clip, played on first activation
    bool playAutomatically = true;  // play `clip` (or the first clip) when first activated

    static void Reflect(TypeBuilder<Animation>& t);

    bool Play(PlayMode mode = PlayMode::StopSameLayer); // the default clip
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    void Stop() { player.StopAll(); }
    void Stop(std::string_view name) { player.Stop(name); }
    bool IsPlaying() const { return player.IsPlaying(); }
    bool IsPlaying(std::string_view name) const { return player.IsPlaying(name); }
    bool CrossFade(std::string_view name, float fadeLength = kDefaultFadeLength,
                   PlayMode mode = PlayMode::StopSameLayer);
    bool CrossFadeQueued(std::string_view name, float fadeLength = kDefaultFadeLength,
                         QueueMode mode = QueueMode::CompleteOthers);
    bool Blend(std::string_view name, float targetWeight = 1, float fadeLength = kDefaultFadeLength);
    void Rewind(std::string_view name) { player.Rewind(name); }
    void Rewind() { player.RewindAll(); }
    // Samples the current state of every playing clip now (no time passes, no events).
    void Sample();
    // A state by clip name, or null: speed, time, weight, wrapMode, layer and enabled are
    // read and written on it directly.
    ClipState* State(std::string_view name) { return player.State(name); }
    ClipState* operator[](std::string_view name) { return player.State(name); }
    void SetNormalizedTime(std::string_view name, float t);
    void SetTime(std::string_view name, float t);
    int GetClipCount() const { return player.ClipCount(); }
    void AddClip(ClipPtr clip, std::string name = {});
    void RemoveClip(std::string_view name);
    // Limits the named state to `bone` (and, when recursive, everything below it).
    void AddMixingTransform(std::string_view name, const Transform& bone, bool recursive = true);

    ClipPlayer& Player() { return player; }
    const ClipPlayer& Player() const { return player; }
    // The enabled state of greatest weight (the first of equals), or nullptr when none plays.
    const ClipState* Leading() const;

    // Called by the animation system once per frame: time, pose, events.
    void Step(float dt);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void EnsureBound();
    void Apply();
    std::string RelativePath(const Transform& bone) const;
    std::string Owner() const;

    ClipPlayer player;
    PoseBlender pose;
    PoseTargets targets;
    int boundChannels = -1; // channel count the targets were bound for
    std::vector<FiredEvent> eventScratch;
    std::vector<MessageId> unreceived; // event names already reported as unreceived
    AnimationSystem* system = nullptr;
};

} // namespace dz
