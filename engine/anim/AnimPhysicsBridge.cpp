// Root motion of an object with a character mover goes through the mover, so it collides.
#include "engine/anim/Animator.h"
#include "engine/physics/CharacterMover.h"

namespace dz {
namespace {

bool MoveByRootMotion(GameObject& object, const glm::vec3& delta, const glm::quat& turn) {
    const Ref<CharacterMover> mover = object.GetComponent<CharacterMover>();
    if (!mover) {
        return false;
    }
    object.transform.SetRotation(object.transform.rotation() * turn);
    mover->Move(delta);
    return true;
}

struct Install {
    Install() { Animator::SetRootMotionDriver(&MoveByRootMotion); }
};
Install install;

} // namespace
} // namespace dz
