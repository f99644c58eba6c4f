/*
 * Plays named clips on an object through a ClipPlayer and writes the resulting pose to the object
 * and its descendants. OnCreate joins the world's AnimationSystem and fills the player from
 * ClipLibrary; OnStart begins the default clip. While the component is active the system calls
 * Step once a frame, which advances time, evaluates into the pose buffer, applies it through the
 * bound targets and last delivers clip events. The play, fade and blend calls go to the player
 * alone, so the bones follow at the next Step or Sample.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Message.h"

namespace dz {

void Animation::Reflect(TypeBuilder<Animation>& t) {
    DZ_FIELDS(t, clips, clip, playAutomatically);
    // What plays, for probes: the leading state's name ("" when none), time, weight and speed.
    t.Readout<std::string>("playing", [](const Animation& a) {
        const ClipState* s = a.Leading();
        return s ? s->name : std::string();
    });
    t.Readout<float>("playingTime",
                     [](const Animation& a) { return a.Leading() ? a.Leading()->time : 0.0f; });
    t.Readout<float>("playingWeight",
                     [](const Animation& a) { return a.Leading() ? a.Leading()->weight : 0.0f; });
    t.Readout<float>("playingSpeed",
                     [](const Animation& a) { return a.Leading() ? a.Leading()->speed : 0.0f; });
}

const ClipState* Animation::Leading() const {
    const ClipState* best = nullptr;
    for (int i = 0; i < player.StateCount(); ++i) {
        const ClipState& s = player.StateAt(i);
        if (s.enabled && (!best || s.weight > best->weight))
            best = &s;
    }
    return best;
}

DZ_REGISTER_COMPONENT(Animation)

std::string Animation::Owner() const {
    return "Animation on '" + gameObject().name + "'";
}

// The listed clips become states first, and the default clip is looked up only if the list did not
// already supply it. A name the library does not know costs a warning; the rest still load.
void Animation::OnCreate() {
    system = &AnimationSystem::Attach(world());
    system->Add(*this);
    // A clone shares its original's clip states but must drive its own bones.
    boundChannels = -1;
    for (const auto& name : clips) {
        // Skips a name repeated in the list, and the states a clone already carries from its
        // original.
        if (player.Find(name) >= 0) {
            continue;
        }
        if (ClipPtr c = ClipLibrary::Instance().Get(name)) {
            player.AddClip(c, name);
        } else {
            Log::Warning(Owner() + ": no clip named '" + name + "'");
        }
    }
    if (!clip.empty() && player.Find(clip) < 0) {
        if (ClipPtr c = ClipLibrary::Instance().Get(clip)) {
            player.AddClip(c, clip);
        } else {
            Log::Warning(Owner() + ": no default clip named '" + clip + "'");
        }
    }
}

void Animation::OnStart() {
    // A clip that other code started before this point is left to play.
    if (playAutomatically && !player.IsPlaying()) {
        Play();
    }
}

void Animation::OnDestroy() {
    if (system) {
        system->Remove(*this);
        system->Release();
        system = nullptr;
    }
}

bool Animation::Play(PlayMode mode) {
    return clip.empty() ? player.PlayDefault(mode) : player.Play(clip, mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    return player.Play(name, mode);
}

bool Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    return player.CrossFade(name, fadeLength, mode);
}

bool Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode mode) {
    return player.CrossFadeQueued(name, fadeLength, mode);
}

bool Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    return player.Blend(name, targetWeight, fadeLength);
}

void Animation::SetNormalizedTime(std::string_view name, float t) {
    const int i = player.Find(name);
    if (i >= 0) {
        player.SetNormalizedTime(i, t);
    }
}

void Animation::SetTime(std::string_view name, float t) {
    const int i = player.Find(name);
    if (i >= 0) {
        player.SetTime(i, t);
    }
}

void Animation::AddClip(ClipPtr c, std::string name) {
    player.AddClip(std::move(c), std::move(name));
}

void Animation::RemoveClip(std::string_view name) {
    player.RemoveClip(name);
}

// Climbs from the bone to this object, putting each parent's name in front: a hand below an arm
// below this object gives "arm/hand". The object itself gives an empty path.
std::string Animation::RelativePath(const Transform& bone) const {
    std::string path;
    for (const GameObject* o = &bone.gameObject(); o && o != &gameObject(); o = o->parent()) {
        path = path.empty() ? o->name : o->name + "/" + path;
        if (!o->parent()) {
            Log::Warning(Owner() + ": mixing transform '" + bone.gameObject().name +
                         "' is not below the object");
            return "\x01"; // matches nothing
        }
    }
    return path;
}

void Animation::AddMixingTransform(std::string_view name, const Transform& bone, bool recursive) {
    player.AddMixingPath(name, RelativePath(bone), recursive);
}

// Binds again only when the channel count differs from the one last bound, as after adding a clip
// with new channels. The -1 set on creation equals no real count, so the first pose always binds.
void Animation::EnsureBound() {
    if (boundChannels != player.Channels().Size()) {
        targets.Bind(gameObject(), player.Channels(), pose, Owner());
        boundChannels = player.Channels().Size();
    }
}

void Animation::Apply() {
    EnsureBound();
    player.Evaluate(pose);
    targets.Apply(player.Channels(), pose);
}

void Animation::Sample() {
    Apply();
}

// The pose is applied before events go out, so a receiver finds the bones already placed for this
// frame.
void Animation::Step(float dt) {
    player.Advance(dt);
    Apply();
    const auto& fired = player.Events();
    if (fired.empty()) {
        return;
    }
    // Receivers may play clips on this player; deliver from a copy of this frame's list.
    eventScratch.assign(fired.begin(), fired.end());
    for (const FiredEvent& e : eventScratch) {
        const ClipEvent& ev = *e.event;
        DeliverClipEvent(gameObject(), ev, unreceived, "Animation");
    }
}

} // namespace dz
