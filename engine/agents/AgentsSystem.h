#pragma once
// One world's soldier registry: the live soldiers, the armed grenades they flee, the cover
// spots (placed in data and found next to obstacles on the navigation mesh) and who holds
// each, and the noise call through which the game tells the soldiers what they hear.
//
// The game reports its gunshots and explosions with AgentsSystem::ReportNoise(world, position,
// loudness); a world without soldiers pays nothing for it.

#include "engine/core/AttachedSystem.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace dz {

class SoldierAgent;
class SoldierGrenade;
class CoverPoint;

// A place to take cover: a point on the ground beside something solid.
struct CoverSpot {
    glm::vec3 position{0.0f}; // on the ground
    glm::vec3 normal{0.0f};   // horizontal, from the spot toward the obstacle
    bool low = false;         // the obstacle hides a crouching soldier only
    bool fromData = false;
    uint32_t holder = 0; // the SoldierAgent's handle index + 1 holding it; 0 = free
};

class AgentsSystem final : public AttachedSystem<AgentsSystem> {
public:
    explicit AgentsSystem(World& w) : AttachedSystem(w) {}

    // The noise call: every soldier within its hearing radius × loudness hears it.
    static void ReportNoise(World& world, const glm::vec3& position, float loudness);

    void AddSoldier(SoldierAgent& s) { soldiers.push_back(&s); }
    void RemoveSoldier(SoldierAgent& s);
    const std::vector<SoldierAgent*>& Soldiers() const { return soldiers; }
    // A small number per soldier, spreading their perception over frames.
    int NextStaggerSlot() { return staggerCounter++; }

    void AddGrenade(SoldierGrenade& g) { grenades.push_back(&g); }
    void RemoveGrenade(SoldierGrenade& g);
    const std::vector<SoldierGrenade*>& Grenades() const { return grenades; }

    // Cover spots: the data points, then the ones found on the navigation mesh (once, the first
    // time anyone asks after the mesh exists).
    void AddCoverPoint(CoverPoint& c);
    void RemoveCoverPoint(CoverPoint& c);
    std::vector<CoverSpot>& Spots();
    // Index of the best free spot for `seeker` (handle index + 1) against a threat, or -1.
    int FindCover(uint32_t seeker, const glm::vec3& from, const glm::vec3& threatEye, float searchRadius,
                  float preferredRange, float minThreatDistance);
    // Takes a spot for a soldier (releasing what it held); false when someone else holds it.
    bool ReserveCover(int spot, uint32_t seeker);
    void ReleaseCover(uint32_t seeker);
    // Whether a soldier standing (or crouching, for low cover) at the spot is hidden from eye.
    static bool Protects(const CoverSpot& spot, const glm::vec3& threatEye);

    void OnSceneUnload(World&) override {
        spots.clear();
        navSpotsFound = false;
    }

    // How many spots the navigation mesh gave (for tests and the docs).
    int NavSpotCount() const { return navSpotCount; }

private:
    void FindNavSpots();

    std::vector<SoldierAgent*> soldiers;
    std::vector<SoldierGrenade*> grenades;
    std::vector<CoverPoint*> coverPoints;
    std::vector<CoverSpot> spots;
    bool spotsDirty = true;
    bool navSpotsFound = false;
    int navSpotCount = 0;
    int staggerCounter = 0;
    std::vector<int> candidates; // scratch
};

} // namespace dz
