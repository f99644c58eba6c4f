#pragma once
// The in-game HUD. For now it only carries the look sensitivity that the player's look reads;
// the panels, texts and buttons come with the HUD itself.

#include "engine/core/Component.h"

namespace dz {

class HUDManager : public Component {
public:
    // What a look component uses when the scene has no HUD.
    static constexpr float kDefaultSensitivity = 2.0f;

    float sensitivity = kDefaultSensitivity; // look rate the player sets in the settings

    static void Reflect(TypeBuilder<HUDManager>& t);
};

} // namespace dz
