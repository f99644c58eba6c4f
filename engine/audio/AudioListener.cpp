/*
 * Keeps one list, shared by every world, of enabled listeners in enabling order, for the audio
 * system to search.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

namespace dz {
namespace {
std::vector<AudioListener*>& List() {
    static std::vector<AudioListener*> list;
    return list;
}
} // namespace

void AudioListener::OnEnable() {
    List().push_back(this);
}

void AudioListener::OnDisable() {
    auto& l = List();
    // Does nothing when the pointer is already gone, so the destructor may repeat it.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

AudioListener::~AudioListener() {
    OnDisable();
} // in case it goes without being switched off

const std::vector<AudioListener*>& AudioListener::Enabled() {
    return List();
}

DZ_REGISTER_COMPONENT(AudioListener)

} // namespace dz
