#pragma once
// Marks left on surfaces (bullet holes, scorches, splashes) and other litter of a fight (spent
// shells). An ImpactMark draws its object's mesh renderers with a depth offset, so a mark lying on
// a wall never z-fights with it however far away it is seen, and caps how many marks a world
// keeps: when one more starts than `limit` allows, the oldest marks are removed first. A long fire
// fight thus costs a bounded number of draws and objects.

#include "engine/core/Component.h"

#include <string>

namespace dz {

class ImpactMark : public Component {
public:
    int limit = 200;         // marks kept in a world at once; the oldest go first (bad values read as 1)
    float lifetime = 0.0f;   // s until the mark removes itself; 0 keeps it until it is pushed out
    bool depthOffset = true; // draw it pulled toward the camera (off for things that are not flat)
    std::string group;       // marks count against the cap of their own group ("shells", "")

    void OnStart() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<ImpactMark>& t);

    // Marks of a group counted now in this world (started, not yet removed or evicted).
    static int LiveCount(const World& world, const std::string& group = {});

private:
    bool counted = false;
    bool evicted = false;
};

} // namespace dz
