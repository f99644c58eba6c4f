#pragma once
// A cover point placed in the level data: a spot on the ground whose forward (+z) faces the
// obstacle that hides a soldier there. Soldiers also find cover of their own on the navigation
// mesh (AgentsSystem); both kinds are scored the same way and never held by two soldiers.

#include "engine/core/Component.h"

namespace dz {

class AgentsSystem;
class NavMesh;
struct CoverSpot;

class CoverPoint : public Component {
public:
    bool low = false; // the obstacle hides a crouching soldier only

    static void Reflect(TypeBuilder<CoverPoint>& t);
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AgentsSystem* system = nullptr;
};

// Spots along the navigation mesh's outer edges that have something solid right beside them:
// sampled every `spacing` metres, at most `maxSpots`, none nearer than 1.2 m to another.
void FindNavMeshCover(NavMesh& mesh, float spacing, int maxSpots, std::vector<CoverSpot>& out);

} // namespace dz
