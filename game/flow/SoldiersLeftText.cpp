/*
 * Counts the living soldiers every frame from a list gathered once in OnStart, and writes the text
 * only when the count has changed. Soldiers that appear later are not in the list.
 */
#include "game/flow/SoldiersLeftText.h"

#include "engine/agents/SoldierHealth.h"
#include "engine/core/World.h"
#include "engine/ui/UIText.h"

namespace dz {

void SoldiersLeftText::Reflect(TypeBuilder<SoldiersLeftText>& t) {
    DZ_FIELDS(t, doneText, left);
    t.InternalRef(&SoldiersLeftText::text);     // found on first activation
    t.InternalRef(&SoldiersLeftText::soldiers); // the scene's soldiers at first activation
}
DZ_REGISTER_COMPONENT(SoldiersLeftText)

void SoldiersLeftText::OnStart() {
    text = GetComponent<UIText>();
    std::vector<SoldierHealth*> found;
    world().FindComponents<SoldierHealth>(found);
    soldiers.assign(found.begin(), found.end());
}

void SoldiersLeftText::OnUpdate() {
    int standing = 0;
    for (const Ref<SoldierHealth>& s : soldiers)
        standing += s && !s->dead;
    // left is -1 by default, so even a first count of 0 differs and gets written.
    if (standing == left)
        return;
    left = standing;
    if (text)
        text->text = standing > 0 ? "Soldiers left: " + std::to_string(standing) : doneText;
}

} // namespace dz
