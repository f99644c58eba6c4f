/*
 * Shares sightings among a squad's soldiers and limits how many fire at once. Members and token
 * holders are plain pointers to soldiers, so Leave has to run before a soldier goes away.
 */
#include "engine/agents/SoldierSquad.h"

#include "engine/agents/SoldierAgent.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace dz {

void SoldierSquad::Reflect(TypeBuilder<SoldierSquad>& t) {
    DZ_FIELDS(t, maxShooters, reactionScale, accuracyScale, shareRadius, hasContact, lastKnownPosition,
              lastKnownTime, shootersNow, mostShooters);
}
DZ_REGISTER_COMPONENT(SoldierSquad)

void SoldierSquad::ReportSighting(SoldierAgent& reporter, const glm::vec3& position) {
    hasContact = true;
    lastKnownPosition = position;
    lastKnownTime = Time::GameTime();
    // The radius is measured from the sighted position, not from the reporter, so members near the
    // target hear of it.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] != &reporter &&
            glm::length(members[i]->transform().position() - position) <= shareRadius)
            members[i]->HearOfTarget(position);
}

bool SoldierSquad::TakeFireToken(SoldierAgent& s) {
    // Asking again while holding a token succeeds without using another place.
    if (std::find(holders.begin(), holders.end(), &s) != holders.end())
        return true;
    if (static_cast<int>(holders.size()) >= maxShooters)
        return false;
    holders.push_back(&s);
    shootersNow = static_cast<int>(holders.size());
    // The highest number of holders so far; returning tokens does not lower it.
    mostShooters = std::max(mostShooters, shootersNow);
    return true;
}

void SoldierSquad::ReturnFireToken(SoldierAgent& s) {
    holders.erase(std::remove(holders.begin(), holders.end(), &s), holders.end());
    shootersNow = static_cast<int>(holders.size());
}

void SoldierSquad::Join(SoldierAgent& s) {
    if (std::find(members.begin(), members.end(), &s) == members.end())
        members.push_back(&s);
}

void SoldierSquad::Leave(SoldierAgent& s) {
    // Without this a departed soldier would keep its place among maxShooters.
    ReturnFireToken(s);
    members.erase(std::remove(members.begin(), members.end(), &s), members.end());
}

} // namespace dz
