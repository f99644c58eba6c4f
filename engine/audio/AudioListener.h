#pragma once
// Marks where the sound is heard from (put it on cameras). When several are enabled, the one on
// an object tagged "MainCamera" wins, else the one enabled last (a vehicle camera switched on
// takes over from the player's). See AudioSystem for the full rule.

#include "engine/core/Component.h"

#include <vector>

namespace dz {

class AudioListener : public Component {
public:
    AudioListener() = default;
    AudioListener(const AudioListener& other) = default;
    ~AudioListener() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<AudioListener>&) {}

    // Enabled listeners of every world, in the order they were enabled.
    static const std::vector<AudioListener*>& Enabled();
};

} // namespace dz
