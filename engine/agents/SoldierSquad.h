#pragma once
// A squad: the soldiers below this object (or pointing at it) share what one of them learns of
// the target's whereabouts, and take turns to shoot: only `maxShooters` hold a fire token at
// once. The level's difficulty lives here too, scaling every member's reaction and aim.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace dz {

class SoldierAgent;

class SoldierSquad : public Component {
public:
    int maxShooters = 2;        // soldiers firing at once (0 = nobody ever fires)
    float reactionScale = 1.0f; // multiplies each member's reaction time (> 1 is easier)
    float accuracyScale = 1.0f; // multiplies each member's spread (> 1 is easier)
    float shareRadius = 60.0f;  // m: members farther than this from the sighting do not hear of it

    // Shared knowledge (read-only in data).
    bool hasContact = false;
    glm::vec3 lastKnownPosition{0.0f};
    double lastKnownTime = -1.0; // game time of the last sighting
    int shootersNow = 0;         // tokens held right now
    int mostShooters = 0;        // the most ever held at once (for tests and tuning)

    static void Reflect(TypeBuilder<SoldierSquad>& t);

    // A member saw the target at `position`: the others learn of it.
    void ReportSighting(SoldierAgent& reporter, const glm::vec3& position);
    bool TakeFireToken(SoldierAgent& s);
    void ReturnFireToken(SoldierAgent& s);
    void Join(SoldierAgent& s);
    void Leave(SoldierAgent& s);
    const std::vector<SoldierAgent*>& Members() const { return members; }

private:
    std::vector<SoldierAgent*> members;
    std::vector<SoldierAgent*> holders;
};

} // namespace dz
