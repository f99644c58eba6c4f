/*
 * Runs the audio step at the end of a world's frame. It picks a transform to hear from, refreshes
 * the sources playing in that world, then advances the engine. The listener and sources go first
 * so that the engine's update works with this frame's values.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceState.h"
#include "engine/core/Time.h"

#include <memory>
#include <vector>

namespace dz {
namespace {

// Systems added by For(); they live to the end of the process (a few bytes each).
std::vector<std::unique_ptr<AudioSystem>>& AutoSystems() {
    static std::vector<std::unique_ptr<AudioSystem>> systems;
    return systems;
}

constexpr int64_t kTagSearchInterval = 30; // frames between searches when no camera is tagged

} // namespace

AudioSystem::AudioSystem(AudioEngine& e) : engine(e) {}
AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::For(World& world) {
    if (AudioSystem* s = world.GetSystem<AudioSystem>())
        return *s;
    AutoSystems().push_back(std::make_unique<AudioSystem>());
    // The world gets a raw pointer; it stays valid when the vector grows because each system is
    // allocated separately.
    world.AddSystem(AutoSystems().back().get());
    return *AutoSystems().back();
}

const Transform* AudioSystem::FindListener(World& world) {
    if (listenerFinder)
        if (const Transform* t = listenerFinder(world))
            return t;
    const AudioListener* chosen = nullptr;
    for (const AudioListener* l : AudioListener::Enabled()) {
        if (&l->world() != &world || !l->isActiveAndEnabled())
            continue;
        if (l->gameObject().CompareTag("MainCamera")) {
            chosen = l;
            break;
        }
        chosen = l; // the last enabled wins when none is tagged
    }
    if (chosen)
        return &chosen->transform();
    GameObject* cam = taggedCamera.Get();
    // A usable cached camera avoids the search. Otherwise searches are spaced out: one that finds
    // nothing at frame 100 is not repeated before frame 130.
    if ((!cam || !cam->activeInHierarchy() || !cam->CompareTag("MainCamera")) &&
        Time::FrameCount() >= nextTagSearch) {
        cam = world.FindWithTag("MainCamera");
        taggedCamera = cam;
        nextTagSearch = Time::FrameCount() + kTagSearchInterval;
    }
    return cam && cam->activeInHierarchy() ? &cam->transform : nullptr;
}

void AudioSystem::OnFrameEnd(World& world) {
    if (const Transform* t = FindListener(world))
        engine.SetListener(t->position(), t->rotation());
    // Sources listed here already have a state, so Sync does not add to the list during the loop.
    // The list spans all worlds, hence the world check.
    for (AudioSource* s : AudioSource::Playing())
        if (&s->world() == &world && s->IsPlaying())
            s->Sync();
    engine.Update(Time::UnscaledDeltaTime());
}

} // namespace dz
