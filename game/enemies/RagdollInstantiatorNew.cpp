/*
 * Hands the swap to HealthControllerPlayer, so a change to the player's ragdoll code changes these
 * characters too. Die works on the component's own object, while CopyTransformsRecurse is static
 * and takes any pair of transforms.
 */
#include "game/enemies/RagdollInstantiatorNew.h"

#include "engine/core/World.h"
#include "game/Messages.h"
#include "game/player/HealthControllerPlayer.h"

namespace dz {

void RagdollInstantiatorNew::Reflect(TypeBuilder<RagdollInstantiatorNew>& t) {
    DZ_FIELDS(t, deadReplacement);
    t.Operation("Die", &RagdollInstantiatorNew::Die);
}
DZ_REGISTER_COMPONENT(RagdollInstantiatorNew)

void RagdollInstantiatorNew::CopyTransformsRecurse(const Transform& src, Transform& dst,
                                                   const glm::vec3& velocity) {
    // The same swap as the player's own death into his ragdoll.
    HealthControllerPlayer::CopyTransformsRecurse(src, dst, velocity);
}

void RagdollInstantiatorNew::Die() {
    // Without a valid template nothing happens and the character stays as it is.
    if (const Template* replacement = deadReplacement.Get(); replacement && replacement->IsValid())
        HealthControllerPlayer::ReplaceWithRagdoll(gameObject(), *replacement);
}

} // namespace dz
