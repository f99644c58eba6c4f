#include "game/player/TrainingLift.h"

#include "engine/physics/Collider.h"

namespace dz {

void TrainingLift::OnTriggerEnter(Collider& other) {
    GameObject& object = other.gameObject();
    if (object.CompareTag("Player"))
        object.transform.SetPosition(destination); // a written position is a teleport
}

void TrainingLift::Reflect(TypeBuilder<TrainingLift>& t) {
    DZ_FIELDS(t, destination);
}

DZ_REGISTER_COMPONENT(TrainingLift)

} // namespace dz
