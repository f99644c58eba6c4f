/*
 * Plays named clip states and blends them into one pose. Calls such as Play, CrossFade and Blend
 * switch states on and set weights or fades; Advance then moves time and weights, gathers events
 * and starts queued fades, and Evaluate samples the curves. Advance comes before Evaluate in a
 * frame, because the last sample of a state that has just ended is held until the next Advance.
 * Queued fades play copies that sit in the same list as their sources, and events, queue entries
 * and copies all refer to states by index.
 */
#include "engine/anim/ClipPlayer.h"

#include <algorithm>
#include <cmath>

namespace dz {
// With a length of 2, a loop at time 5 samples 1 and at -0.5 samples 1.5, since fmod keeps the
// sign of the time. Ping-pong folds a cycle of twice the length: time 3 samples 4 - 3 = 1.
float ClipState::WrappedTime() const {
    const float len = clip->length;
    switch (wrapMode) {
    case WrapMode::Once:
    case WrapMode::ClampForever:
        return std::clamp(time, 0.0f, len);
    case WrapMode::Loop: {
        float t = std::fmod(time, len);
        return t < 0 ? t + len : t;
    }
    case WrapMode::PingPong: {
        float t = std::fmod(time, 2 * len);
        if (t < 0) {
            t += 2 * len;
        }
        return t <= len ? t : 2 * len - t;
    }
    }
    return 0;
}

int ClipPlayer::AddClip(ClipPtr clip, std::string name) {
    if (!clip) {
        return -1;
    }
    if (name.empty()) {
        name = clip->name;
    }
    // A replaced state does not keep its index: the old one is removed, later ones shift down and
    // the new one goes to the end.
    RemoveClip(name);
    ClipState s;
    s.name = std::move(name);
    s.wrapMode = clip->wrapMode;
    s.layer = clip->layer;
    // Moved last, because the lines above still read the clip.
    s.clip = std::move(clip);
    Bind(s);
    states.push_back(std::move(s));
    return static_cast<int>(states.size() - 1);
}

void ClipPlayer::RemoveClip(std::string_view name) {
    const int idx = Find(name);
    if (idx < 0) {
        return;
    }
    // Drop the state, its copies and anything queued on them; indices after it shift down.
    std::vector<int> remap(states.size(), -1);
    std::vector<ClipState> kept;
    for (size_t i = 0; i < states.size(); ++i) {
        if (static_cast<int>(i) == idx || states[i].cloneOf == idx) {
            continue;
        }
        remap[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(states[i]));
    }
    // Copies must follow their source to its new index. Removing B from A, B, C, copy of B, copy
    // of C gives the map 0, -1, 1, -1, 2, so the copy of C now points at 1 instead of 2.
    for (auto& s : kept) {
        if (s.cloneOf >= 0) {
            s.cloneOf = remap[static_cast<size_t>(s.cloneOf)];
        }
    }
    std::erase_if(queued, [&](const Queued& q) { return remap[static_cast<size_t>(q.source)] < 0; });
    for (auto& q : queued) {
        q.source = remap[static_cast<size_t>(q.source)];
    }
    states = std::move(kept);
    // Fired events hold state indices and pointers into a clip's event list, and both may be stale
    // now.
    events.clear();
}

// Copies share their source's name, so they are skipped and a name leads to the source state.
int ClipPlayer::Find(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].cloneOf < 0 && states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer goes into the state vector, so adding or removing a clip, or a queued fade that
// makes a new copy, can invalidate it.
ClipState* ClipPlayer::State(std::string_view name) {
    const int i = Find(name);
    return i < 0 ? nullptr : &states[static_cast<size_t>(i)];
}

int ClipPlayer::ClipCount() const {
    return static_cast<int>(
        std::count_if(states.begin(), states.end(), [](const ClipState& s) { return s.cloneOf < 0; }));
}

// Maps each curve to a pose channel, or to -1 when mixing paths exist and none covers it. It has
// to run again whenever the state's paths change.
void ClipPlayer::Bind(ClipState& s) {
    s.channelOfCurve.resize(s.clip->curves.size());
    for (size_t c = 0; c < s.clip->curves.size(); ++c) {
        const int ch = channels.Add(s.clip->curves[c]);
        bool included = s.mixingPaths.empty();
        for (const auto& p : s.mixingPaths) {
            // A trailing '\n' marks a non-recursive mixing path (that transform alone).
            if (!p.empty() && p.back() == '\n') {
                included |= channels.Key(ch).path == std::string_view(p).substr(0, p.size() - 1);
            } else {
                included |= channels.IsUnder(ch, p);
            }
        }
        s.channelOfCurve[c] = included ? ch : -1;
    }
}

// A state that is already running is left alone, so playing it again does not restart its time or
// fire its start events twice.
void ClipPlayer::StartState(ClipState& s) {
    if (!s.enabled) {
        s.enabled = true;
        s.startPending = true;
    }
}

// Leaves the final-sample fields untouched, which lets Advance stop an ended state and still have
// its last pose blended.
void ClipPlayer::StopState(ClipState& s) {
    s.enabled = false;
    s.weight = 0;
    s.time = 0;
    s.fading = false;
    s.startPending = false;
}

void ClipPlayer::StopLayer(int layer, int except, PlayMode mode) {
    for (size_t i = 0; i < states.size(); ++i) {
        if (static_cast<int>(i) != except && (mode == PlayMode::StopAll || states[i].layer == layer)) {
            StopState(states[i]);
        }
    }
}

bool ClipPlayer::Play(std::string_view name, PlayMode mode) {
    const int i = Find(name);
    if (i < 0) {
        return false;
    }
    ClipState& s = states[static_cast<size_t>(i)];
    // Only the source state is spared: running copies of it on this layer stop too.
    StopLayer(s.layer, i, mode);
    StartState(s);
    s.weight = 1;
    s.fading = false;
    return true;
}

bool ClipPlayer::PlayDefault(PlayMode mode) {
    for (const auto& s : states) {
        if (s.cloneOf < 0) {
            return Play(s.name, mode);
        }
    }
    return false;
}

void ClipPlayer::Stop(std::string_view name) {
    const int i = Find(name);
    for (size_t k = 0; i >= 0 && k < states.size(); ++k) {
        if (static_cast<int>(k) == i || states[k].cloneOf == i) {
            StopState(states[k]);
        }
    }
    // For an unknown name i is -1, which no queue entry has as its source, so nothing is erased.
    std::erase_if(queued, [&](const Queued& q) { return q.source == i; });
}

void ClipPlayer::StopAll() {
    for (auto& s : states) {
        StopState(s);
    }
    queued.clear();
}

void ClipPlayer::Rewind(std::string_view name) {
    const int i = Find(name);
    if (i >= 0) {
        SetTime(i, 0);
    }
}

void ClipPlayer::RewindAll() {
    for (size_t i = 0; i < states.size(); ++i) {
        SetTime(static_cast<int>(i), 0);
    }
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    const int i = Find(name);
    for (size_t k = 0; i >= 0 && k < states.size(); ++k) {
        if ((static_cast<int>(k) == i || states[k].cloneOf == i) && states[k].enabled) {
            return true;
        }
    }
    return false;
}

bool ClipPlayer::IsPlaying() const {
    return std::any_of(states.begin(), states.end(), [](const ClipState& s) { return s.enabled; });
}

// The rate is fixed here from the present weight, so the fade takes fadeLength however far it has
// to go: from 0.4 to 1 in 0.3 seconds gives 2 per second. A length that is zero, negative,
// infinite or NaN jumps straight to the target.
void ClipPlayer::FadeTo(ClipState& s, float target, float fadeLength, bool stopWhenFaded) {
    if (!(fadeLength > 0) || !std::isfinite(fadeLength)) {
        s.weight = target;
        s.fading = false;
        if (target <= 0 && stopWhenFaded) {
            StopState(s);
        }
        return;
    }
    s.fading = true;
    s.fadeTarget = target;
    s.fadeRate = std::abs(target - s.weight) / fadeLength;
    s.stopWhenFaded = stopWhenFaded;
    // Already at the target: no step is needed, but a state due to stop at zero must still be
    // stopped here.
    if (s.fadeRate == 0) {
        s.fading = false;
        if (target <= 0 && stopWhenFaded) {
            StopState(s);
        }
    }
}

// Fades out the other running states in reach and stops each at zero, while the chosen one rises
// from whatever weight it has now.
void ClipPlayer::CrossFadeIndex(int index, float fadeLength, PlayMode mode) {
    ClipState& s = states[static_cast<size_t>(index)];
    for (size_t k = 0; k < states.size(); ++k) {
        ClipState& o = states[k];
        if (static_cast<int>(k) != index && o.enabled && (mode == PlayMode::StopAll || o.layer == s.layer)) {
            FadeTo(o, 0, fadeLength, true);
        }
    }
    StartState(s);
    FadeTo(s, 1, fadeLength, false);
}

bool ClipPlayer::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    const int i = Find(name);
    if (i < 0) {
        return false;
    }
    CrossFadeIndex(i, fadeLength, mode);
    return true;
}

// Gives a stopped copy of the source, reusing an idle one so that the list does not grow with each
// queued fade. Name, clip and mixing paths need no refresh on reuse, because path changes are
// applied to copies as well. Adding a copy may move the vector, so references to states must not
// be held across this call.
int ClipPlayer::MakeClone(int source) {
    for (size_t k = 0; k < states.size(); ++k) {
        if (states[k].cloneOf == source && !states[k].enabled) {
            ClipState& c = states[k];
            const ClipState& src = states[static_cast<size_t>(source)];
            c.speed = src.speed;
            c.layer = src.layer;
            c.wrapMode = src.wrapMode;
            c.time = 0;
            c.weight = 0;
            return static_cast<int>(k);
        }
    }
    ClipState c = states[static_cast<size_t>(source)];
    c.cloneOf = source;
    StopState(c);
    states.push_back(std::move(c));
    return static_cast<int>(states.size() - 1);
}

// A layer is done when no enabled state on it still has something to play. States fading out to
// zero do not count, a clamped state counts as done once past its end, and a looping or ping-pong
// state holds the queue until it is stopped or faded out.
bool ClipPlayer::LayerDone(int layer) const {
    for (const auto& s : states) {
        if (!s.enabled || s.layer != layer || (s.fading && s.fadeTarget <= 0)) {
            continue;
        }
        const bool atEnd = s.speed >= 0 ? s.time >= s.clip->length : s.time <= 0;
        if (s.wrapMode == WrapMode::Loop || s.wrapMode == WrapMode::PingPong || !atEnd) {
            return false;
        }
    }
    return true;
}

bool ClipPlayer::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode mode) {
    const int i = Find(name);
    if (i < 0) {
        return false;
    }
    if (mode == QueueMode::PlayNow || LayerDone(states[static_cast<size_t>(i)].layer)) {
        CrossFadeIndex(MakeClone(i), fadeLength, PlayMode::StopSameLayer);
    } else {
        queued.push_back({i, fadeLength});
    }
    return true;
}

// Leaves the other states as they are. The state stays enabled even when its target is zero, so
// its time keeps running.
bool ClipPlayer::Blend(std::string_view name, float targetWeight, float fadeLength) {
    const int i = Find(name);
    if (i < 0) {
        return false;
    }
    ClipState& s = states[static_cast<size_t>(i)];
    StartState(s);
    FadeTo(s, std::max(0.0f, targetWeight), fadeLength, false);
    return true;
}

void ClipPlayer::SetTime(int state, float time) {
    ClipState& s = states[static_cast<size_t>(state)];
    // Times outside the clip are kept as they are; the wrap mode deals with them at sampling.
    s.time = std::isfinite(time) ? time : 0.0f;
    s.startPending = true;
}

void ClipPlayer::SetNormalizedTime(int state, float normalizedTime) {
    SetTime(state, normalizedTime * states[static_cast<size_t>(state)].clip->length);
}

void ClipPlayer::SetEnabled(int state, bool enabled) {
    ClipState& s = states[static_cast<size_t>(state)];
    if (enabled) {
        StartState(s);
    } else {
        // Works as a pause: time and weight are kept, unlike in StopState.
        s.enabled = false;
    }
}

void ClipPlayer::SetLayer(int state, int layer) {
    states[static_cast<size_t>(state)].layer = layer;
}

void ClipPlayer::AddMixingPath(std::string_view name, std::string path, bool recursive) {
    const int i = Find(name);
    if (i < 0) {
        return;
    }
    if (!recursive) {
        path += '\n';
    }
    for (size_t k = 0; k < states.size(); ++k) {
        if (static_cast<int>(k) == i || states[k].cloneOf == i) {
            states[k].mixingPaths.push_back(path);
            Bind(states[k]);
        }
    }
}

void ClipPlayer::RemoveMixingPath(std::string_view name, std::string_view path) {
    const int i = Find(name);
    for (size_t k = 0; i >= 0 && k < states.size(); ++k) {
        if (static_cast<int>(k) == i || states[k].cloneOf == i) {
            std::erase_if(states[k].mixingPaths, [&](const std::string& p) {
                // Matches the path in both stored forms, recursive and with the trailing marker.
                return p == path || (p.size() == path.size() + 1 && p.back() == '\n' && p.starts_with(path));
            });
            Bind(states[k]);
        }
    }
}

void ClipPlayer::CollectEvents(int index, float from, float to, bool includeFrom) {
    const ClipState& s = states[static_cast<size_t>(index)];
    // Each pass carries the event's index in the clip as its second value.
    CollectEventPasses(*s.clip, s.wrapMode, from, to, includeFrom, passes);
    for (const auto& p : passes) {
        events.push_back({index, &s.clip->events[static_cast<size_t>(p.second)]});
    }
}

void ClipPlayer::Advance(float dt) {
    events.clear();
    if (!std::isfinite(dt) || dt < 0) {
        // A bad step counts as zero rather than returning, so pending start events and the queue
        // are still handled.
        dt = 0;
    }
    const size_t n = states.size();
    for (size_t i = 0; i < n; ++i) {
        ClipState& s = states[i];
        s.finalSample = false;
        if (!s.enabled) {
            continue;
        }
        const float len = s.clip->length;
        const float from = s.time;
        float to = from + s.speed * dt;
        bool ended = false;
        // Only Once states are cut off at the end: with length 2, time 1.9 and a step of 0.2, the
        // time becomes 2 instead of 2.1 and the state ends. Other modes let the time run on.
        if (s.wrapMode == WrapMode::Once) {
            if (s.speed >= 0 && to >= len) {
                to = len;
                ended = s.speed > 0 || from >= len;
            } else if (s.speed < 0 && to <= 0) {
                to = 0;
                ended = true;
            }
        }
        s.time = to;
        // A state blended down to nothing is silent: its events would be heard with no pose seen.
        if (s.weight > 0 || (s.fading && s.fadeTarget > 0)) {
            CollectEvents(static_cast<int>(i), from, to, s.startPending);
        }
        s.startPending = false;
        if (s.fading) {
            const float step = s.fadeRate * dt;
            // Lands exactly on the target instead of overshooting: at rate 2 and dt 0.1 the step
            // is 0.2, so a weight of 0.9 heading for 1 is set to 1.
            if (std::abs(s.fadeTarget - s.weight) <= step) {
                s.weight = s.fadeTarget;
                s.fading = false;
                if (s.weight <= 0 && s.stopWhenFaded) {
                    StopState(s);
                    continue;
                }
            } else {
                s.weight += s.fadeTarget > s.weight ? step : -step;
            }
        }
        if (ended) {
            // Weight and time are saved before StopState clears them, so Evaluate can show the end
            // pose in this frame instead of dropping the state early.
            s.finalSample = true;
            s.finalWeight = s.weight;
            s.finalTime = to;
            StopState(s);
        }
    }
    // Queued cross-fades wait for the states of their layer to end.
    for (size_t q = 0; q < queued.size();) {
        const int src = queued[q].source;
        if (LayerDone(states[static_cast<size_t>(src)].layer)) {
            const float fade = queued[q].fadeLength;
            // The next entry slides into this slot, so q stays. The source and fade length were
            // copied out first, as the entry is gone after the erase.
            queued.erase(queued.begin() + static_cast<std::ptrdiff_t>(q));
            CrossFadeIndex(MakeClone(src), fade, PlayMode::StopSameLayer);
        } else {
            ++q;
        }
    }
}

void ClipPlayer::SortLayers() {
    // Insertion sort, highest layer first and stable: a few states, no allocation after the first
    // frame, and layers may be changed through the states at any time.
    byLayer.resize(states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        const int idx = static_cast<int>(i);
        const int layer = states[i].layer;
        size_t j = i;
        // The strict comparison keeps states of equal layer in index order: layers 0, 2, 0, 1 give
        // the order 1, 3, 0, 2.
        while (j > 0 && states[static_cast<size_t>(byLayer[j - 1])].layer < layer) {
            byLayer[j] = byLayer[j - 1];
            --j;
        }
        byLayer[j] = idx;
    }
}

void ClipPlayer::Evaluate(PoseBlender& pose) {
    SortLayers();
    pose.Begin();
    bool open = false;
    int currentLayer = 0;
    for (int idx : byLayer) {
        const ClipState& s = states[static_cast<size_t>(idx)];
        const bool live = s.enabled && s.weight > 0;
        if (!live && !(s.finalSample && s.finalWeight > 0)) {
            continue;
        }
        // The sorted order puts states of one layer side by side, so a change of layer number
        // means the previous layer is complete and can be closed.
        if (!open || s.layer != currentLayer) {
            if (open) {
                pose.EndLayer(1.0f);
            }
            pose.BeginLayer();
            open = true;
            currentLayer = s.layer;
        }
        // An ended state's own time was reset to 0, so its saved end time is used.
        float t = live ? s.WrappedTime() : std::clamp(s.finalTime, 0.0f, s.clip->length);
        const float w = live ? s.weight : s.finalWeight;
        const auto& curves = s.clip->curves;
        for (size_t c = 0; c < curves.size(); ++c) {
            const int ch = s.channelOfCurve[c];
            // Skips curves masked out by mixing paths, and channels beyond the size the pose was
            // given.
            if (ch >= 0 && ch < pose.Size()) {
                pose.Add(ch, curves[c].Evaluate(t), w);
            }
        }
    }
    // The loop closes a layer only when another follows, so the last one is closed here; with
    // nothing playing, none was opened.
    if (open) {
        pose.EndLayer(1.0f);
    }
    pose.Finish();
}

} // namespace dz
