#pragma once
// The audio module's place in the frame: at the end of every frame it moves the listener to the
// main camera, copies every playing source's fields and position to the backend and advances
// the voices by the real frame time.
//
// The listener is, in this order: what `listenerFinder` returns (the app sets it from the render
// module's cameras: the first enabled camera tagged "MainCamera", else the highest-depth enabled
// camera); else an enabled AudioListener (on an object tagged "MainCamera" first, else the one
// enabled last); else the active object tagged "MainCamera"; else where it was.

#include "engine/audio/AudioEngine.h"
#include "engine/core/World.h"

#include <functional>

namespace dz {

class Transform;

class AudioSystem : public WorldSystem {
public:
    explicit AudioSystem(AudioEngine& engine = AudioEngine::Global());
    ~AudioSystem() override;

    AudioEngine& Engine() const { return engine; }
    std::function<const Transform*(World&)> listenerFinder;

    void OnFrameEnd(World& world) override;

    // The world's audio system; one using the global engine is added if it has none, so sources
    // keep time even in a world that nobody set up for sound.
    static AudioSystem& For(World& world);

private:
    const Transform* FindListener(World& world);

    AudioEngine& engine;
    Ref<GameObject> taggedCamera; // cached look-up of the "MainCamera" tag
    int64_t nextTagSearch = 0;
};

} // namespace dz
