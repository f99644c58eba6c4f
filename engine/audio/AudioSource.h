#pragma once
// The audio source component: plays clips from its object's position. Fields are read every
// frame by the AudioSystem, so writing volume or pitch each frame just works. A source that is
// switched off or whose object is deactivated stops.

#include "engine/audio/AudioClipAsset.h"
#include "engine/audio/AudioSourceState.h"
#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string_view>

namespace dz {

class AudioEngine;
class World;

class AudioSource : public Component {
public:
    AssetRef<AudioClipAsset> clip; // what Play() plays
    float volume = 1.0f;           // 0..1; bad values read as 1
    float pitch = 1.0f;            // playback speed 0..10 (the game sets it to the time scale)
    bool loop = false;             // Play() repeats the clip until Stop()
    float spatialBlend = 0.0f;     // 0 = flat in both ears, 1 = placed and attenuated in 3D
    bool playOnStart = false;      // Play() whenever the source becomes active and enabled
    float minDistance = 1.0f;      // m: full volume up to here
    float maxDistance = 500.0f;    // m: the level (minDistance / distance) stops falling here

    AudioSource() = default;
    AudioSource(const AudioSource& other); // a clone copies the fields, never what plays
    ~AudioSource() override;

    // Plays `clip` from its start, cutting what Play() started before.
    void Play();
    // Layers a clip over what plays, at volume × volumeScale.
    void PlayOneShot(AssetRef<AudioClipAsset> shot, float volumeScale = 1.0f);
    // Stops everything this source plays, one-shots included.
    void Stop();
    bool IsPlaying() const;
    // Seconds into the clip that Play() started.
    double Time() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<AudioSource>& t);

    // Copies the fields and the object's position to the backend (the AudioSystem does this
    // every frame for sources that play).
    void Sync();
    // Sources of every world that have ever played, for the AudioSystem's frame pass.
    static const std::vector<AudioSource*>& Playing();

private:
    AudioSourceState& State();
    // Never copied by a clone: a copy starts silent.
    struct StateSlot {
        std::unique_ptr<AudioSourceState> state;
        size_t index = 0; // place in the Playing() list
        StateSlot() = default;
        StateSlot(const StateSlot&) {}
        StateSlot& operator=(const StateSlot&) { return *this; }
    } slot;
};

// A sound at a point: an object named "One shot audio" at `position` with a fully 3D audio
// source that plays the clip and is destroyed after the clip's length in game time. Returns
// the source so the caller may adjust it (maxDistance, spatialBlend). With no clip the object
// is made and removed at the end of the frame. Uses World::Current() unless given a world.
AudioSource* PlayClipAtPoint(AssetRef<AudioClipAsset> clip, const glm::vec3& position, float volume = 1.0f,
                             float pitch = 1.0f);
AudioSource* PlayClipAtPoint(World& world, AssetRef<AudioClipAsset> clip, const glm::vec3& position,
                             float volume = 1.0f, float pitch = 1.0f);

// Every sound started by Play, PlayOneShot or PlayClipAtPoint, for the scenario runner's trace.
struct AudioPlayEvent {
    const AudioSource& source; // source.gameObject().Path() names it
    const AudioClipAsset& clip;
    float volume; // the source's volume × the one-shot scale
    float pitch;
    glm::vec3 position;
    bool oneShot; // PlayOneShot (layered) rather than Play
};
using AudioPlayHook = std::function<void(const AudioPlayEvent&)>;
// Returns an id for RemoveAudioPlayHook. Hooks run in the order they were added.
int AddAudioPlayHook(AudioPlayHook hook);
void RemoveAudioPlayHook(int id);

} // namespace dz
