#include "game/enemies/RagdollBudget.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <vector>

namespace dz {

namespace {
struct Taken {
    Ref<Component> owner; // gone with its figure (or its world): the entry is dropped then
    double at = 0.0;
};
// Deaths of every world live here, told apart by their owner's world. It stays short: entries
// leave once their window has passed or their figure is gone.
std::vector<Taken>& TakenList() {
    static std::vector<Taken> list;
    return list;
}
} // namespace

bool RagdollBudget::TakeJointed(Component& owner) {
    const double now = Time::GameTime();
    std::vector<Taken>& list = TakenList();
    std::erase_if(list, [now](const Taken& t) { return !t.owner || now - t.at >= kWindow || now < t.at; });
    World* world = &owner.world();
    const auto inWorld = std::count_if(list.begin(), list.end(),
                                       [world](const Taken& t) { return &t.owner->world() == world; });
    if (inWorld >= kJointed)
        return false;
    list.push_back({Ref<Component>(&owner), now});
    return true;
}

} // namespace dz
