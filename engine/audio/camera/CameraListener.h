#pragma once
// The listener on the main camera: the first enabled camera tagged "MainCamera", else the
// enabled camera of highest depth (the vehicle, pilot or orbit camera while the player's own
// camera is off).

#include "engine/audio/AudioSystem.h"

namespace dz {

class Transform;

// The transform the listener should follow in this world, or nullptr when no camera is enabled.
const Transform* MainCameraListener(World& world);
// Makes the system follow MainCameraListener (AudioListener components then serve only as a
// fallback for worlds without cameras).
void ListenOnMainCamera(AudioSystem& system);

} // namespace dz
