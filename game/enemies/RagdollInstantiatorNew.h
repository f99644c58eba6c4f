#pragma once
// Swaps a living character for a ragdoll template in the same pose: every bone of the clone that
// has a namesake in the character takes its pose, and every rigid body in the clone the
// character's velocity with gravity on. Nothing in the game calls it; scene data and scenarios do.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

namespace dz {

class RagdollInstantiatorNew : public Component {
public:
    AssetRef<Template> deadReplacement; // optional: a ragdoll whose bones are named as the character's

    void Die();
    // dst and its same-named descendants take src's poses; bones without a namesake keep the
    // template's pose.
    static void CopyTransformsRecurse(const Transform& src, Transform& dst, const glm::vec3& velocity);

    static void Reflect(TypeBuilder<RagdollInstantiatorNew>& t);
};

} // namespace dz
