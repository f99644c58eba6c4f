/*
 * Acts on each entry into the trigger: objects without the "Player" tag are ignored, and a tagged
 * one is moved first, then the far plane is set if a main camera exists.
 */
#include "game/player/TrainingLift.h"

#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"

namespace dz {

void TrainingLift::OnTriggerEnter(Collider& other) {
    GameObject& object = other.gameObject();
    if (!object.CompareTag("Player"))
        return;
    object.transform.SetPosition(destination); // a written position is a teleport
    if (farClipPlane > 0.0f)
        if (Camera* camera = Camera::Main(world()))
            camera->farClipPlane = farClipPlane;
}

void TrainingLift::Reflect(TypeBuilder<TrainingLift>& t) {
    DZ_FIELDS(t, destination, farClipPlane);
}

DZ_REGISTER_COMPONENT(TrainingLift)

} // namespace dz
