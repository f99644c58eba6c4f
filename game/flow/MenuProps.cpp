/*
 * Turns objects at a steady rate and switches groups of objects on and off together with a panel;
 * the two components share no state.
 */
#include "game/flow/MenuProps.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace dz {

void MenuTurntable::OnUpdate() {
    const float degrees = degreesPerSecond * Time::UnscaledDeltaTime();
    if (degrees != 0.0f)
        transform().Rotate(glm::vec3(0.0f, 1.0f, 0.0f), degrees, false);
}

void MenuTurntable::Reflect(TypeBuilder<MenuTurntable>& t) {
    DZ_FIELDS(t, degreesPerSecond);
}

// Only objects whose own active flag differs from the wanted state are switched, so Apply can run
// again without needless SetActive calls.
void PanelCompanion::Apply(bool shown) {
    for (const Ref<GameObject>& o : showWith)
        if (GameObject* g = o.Get(); g && g->activeSelf() != shown)
            g->SetActive(shown);
    for (const Ref<GameObject>& o : hideWith)
        if (GameObject* g = o.Get(); g && g->activeSelf() == shown)
            g->SetActive(!shown);
}

void PanelCompanion::Reflect(TypeBuilder<PanelCompanion>& t) {
    DZ_FIELDS(t, showWith, hideWith);
}

DZ_REGISTER_COMPONENT(MenuTurntable)
DZ_REGISTER_COMPONENT(PanelCompanion)

} // namespace dz
