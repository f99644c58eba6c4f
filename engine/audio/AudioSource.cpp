/*
 * Connects scene objects to the audio backend. A source gets its backend state the first time it
 * is needed and joins a list shared by all worlds, where it stays until destroyed, even while
 * stopped. Playing copies the component's fields into that state, starts the sound there and then
 * reports it to the registered hooks. Stopping and the queries do not create a state, so a source
 * that never played counts as silent.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSourceState.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

#include <utility>
#include <vector>

namespace dz {
namespace {

std::vector<AudioSource*>& PlayingList() {
    static std::vector<AudioSource*> list;
    return list;
}

struct HookEntry {
    int id;
    AudioPlayHook hook;
};
struct Hooks {
    std::vector<HookEntry> list;
    int nextId = 1;
};
Hooks& PlayHooks() {
    static Hooks hooks;
    return hooks;
}

void FireHooks(const AudioSource& source, const AudioClipAsset& clip, float volume, bool oneShot) {
    Hooks& h = PlayHooks();
    // Skips building the event, and reading the transform, when nobody listens.
    if (h.list.empty())
        return;
    AudioPlayEvent e{source, clip, volume, source.pitch, source.transform().position(), oneShot};
    for (size_t i = 0; i < h.list.size(); ++i) // a hook may add hooks; index, never iterate
        h.list[i].hook(e);
}

} // namespace

AudioSource::AudioSource(const AudioSource& o)
    : Component(o), clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop),
      spatialBlend(o.spatialBlend), playOnStart(o.playOnStart), minDistance(o.minDistance),
      maxDistance(o.maxDistance) {}

AudioSource::~AudioSource() {
    if (!slot.state)
        return;
    auto& list = PlayingList();
    // Fills the gap with the last entry instead of shifting the rest, so order is not kept. With
    // A, B, C and A destroyed, C moves to place 0 and its index changes from 2 to 0. When this
    // source is itself last, both assignments change nothing and only the pop counts.
    list[slot.index] = list.back();
    list[slot.index]->slot.index = slot.index;
    list.pop_back();
}

AudioSourceState& AudioSource::State() {
    if (!slot.state) {
        // Looks up the world's audio system, which adds one if needed. The index is taken before
        // the push, so it equals the new entry's place.
        slot.state = std::make_unique<AudioSourceState>(AudioSystem::For(world()).Engine());
        slot.index = PlayingList().size();
        PlayingList().push_back(this);
    }
    return *slot.state;
}

const std::vector<AudioSource*>& AudioSource::Playing() {
    return PlayingList();
}

void AudioSource::Sync() {
    AudioSourceState& s = State();
    s.volume = volume;
    s.pitch = pitch;
    s.loop = loop;
    s.spatialBlend = spatialBlend;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.position = transform().position();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled())
        return;
    Sync();
    AudioSourceState& s = State();
    // Without a clip the backend's Play still runs, but no hook fires.
    s.clip = clip ? clip->clip : nullptr;
    s.Play();
    if (s.clip)
        FireHooks(*this, *clip.Get(), volume, false);
}

void AudioSource::PlayOneShot(AssetRef<AudioClipAsset> shot, float volumeScale) {
    if (!isActiveAndEnabled() || !shot || !shot->clip)
        return;
    Sync();
    // The source's volume already reached the state through Sync, so only the scale is passed
    // here. The hook gets the product: volume 0.5 with scale 0.5 is reported as 0.25.
    State().PlayOneShot(shot->clip, volumeScale);
    FireHooks(*this, *shot.Get(), volume * volumeScale, true);
}

void AudioSource::Stop() {
    if (slot.state)
        slot.state->Stop();
}

bool AudioSource::IsPlaying() const {
    return slot.state && slot.state->IsPlaying();
}
double AudioSource::Time() const {
    return slot.state ? slot.state->Time() : 0.0;
}

void AudioSource::OnEnable() {
    if (playOnStart && clip)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    DZ_FIELDS(t, clip, volume, pitch, loop, spatialBlend, playOnStart, minDistance, maxDistance);
    t.Property<bool>(
        "isPlaying", [](const AudioSource& s) { return s.IsPlaying(); }, nullptr);
    t.Message("Play", &AudioSource::Play);
    t.Message("Stop", &AudioSource::Stop);
}

DZ_REGISTER_COMPONENT(AudioSource)

AudioSource* PlayClipAtPoint(World& world, AssetRef<AudioClipAsset> clip, const glm::vec3& position,
                             float volume, float pitch) {
    GameObject& object = world.CreateObject("One shot audio");
    object.transform.SetPosition(position);
    AudioSource* source = object.AddComponent<AudioSource>();
    // Fields must be set before Play, which copies them to the backend and reports volume and
    // pitch to the hooks.
    source->clip = clip;
    source->volume = volume;
    source->pitch = pitch;
    source->spatialBlend = 1.0f;
    source->Play();
    world.Destroy(object, clip ? clip->Length() : 0.0);
    return source;
}

AudioSource* PlayClipAtPoint(AssetRef<AudioClipAsset> clip, const glm::vec3& position, float volume,
                             float pitch) {
    World* world = World::Current();
    return world ? PlayClipAtPoint(*world, clip, position, volume, pitch) : nullptr;
}

int AddAudioPlayHook(AudioPlayHook hook) {
    Hooks& h = PlayHooks();
    h.list.push_back({h.nextId, std::move(hook)});
    // The entry took the same number before this increment, so the first hook gets 1 and removed
    // ids are not handed out again.
    return h.nextId++;
}

void RemoveAudioPlayHook(int id) {
    auto& l = PlayHooks().list;
    std::erase_if(l, [id](const HookEntry& e) { return e.id == id; });
}

} // namespace dz
