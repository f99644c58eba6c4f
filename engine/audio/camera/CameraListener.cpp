/*
 * Chooses the camera transform that sound is heard from and installs that choice as the audio
 * system's listenerFinder.
 */
#include "engine/audio/camera/CameraListener.h"

#include "engine/render/LiveList.h"
#include "engine/render/RenderComponents.h"

namespace dz {

const Transform* MainCameraListener(World& world) {
    if (Camera* main = Camera::Main(world))
        return &main->transform();
    const Camera* best = nullptr;
    // The strict comparison keeps the first camera found when depths are equal.
    for (const Camera* c : LiveList<Camera>::Items())
        if (&c->world() == &world && c->isActiveAndEnabled() && (!best || c->depth > best->depth))
            best = c;
    return best ? &best->transform() : nullptr;
}

void ListenOnMainCamera(AudioSystem& system) {
    system.listenerFinder = MainCameraListener;
}

} // namespace dz
