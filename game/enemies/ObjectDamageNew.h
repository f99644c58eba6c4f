#pragma once
// A destructible prop (crate, barrel): at zero hit points it pays `pointsToAdd` and is swapped for
// its broken version, which leaves moving as the prop moved; the prop itself goes 0.3 s later.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace dz {

class ManagerScore;

class ObjectDamageNew : public Component {
public:
    float hitPoints = 0.0f;             // health
    Ref<ManagerScore> scoreManager;     // found on first activation (tag "ScoreManager")
    AssetRef<Template> deadReplacement; // optional: the broken version, with a rigid body on its root
    int pointsToAdd = 0;                // paid for destroying it

    void ApplyDamage(float damage);
    Routine Detonate();

    void OnStart() override;
    static void Reflect(TypeBuilder<ObjectDamageNew>& t);
};

} // namespace dz
