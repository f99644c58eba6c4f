#pragma once
// The main menu's scenery helpers: a turntable (the shop's gun stand, the backdrop's slow camera
// drift, a parked helicopter's rotor) and a panel's companions (the showroom and its camera, shown
// while the shop panel is, with the backdrop's camera hidden meanwhile).

#include "engine/core/Component.h"

#include <vector>

namespace dz {

class MenuTurntable : public Component {
public:
    // Degrees a second about the world's vertical axis; negative turns the other way. Real
    // (unscaled) time, so it keeps turning at any time scale.
    float degreesPerSecond = 30.0f;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<MenuTurntable>& t);
};

// While its object is active, the objects of `showWith` are shown and those of `hideWith` hidden;
// when it goes, both go back.
class PanelCompanion : public Component {
public:
    std::vector<Ref<GameObject>> showWith;
    std::vector<Ref<GameObject>> hideWith;
    void OnEnable() override { Apply(true); }
    void OnDisable() override { Apply(false); }
    static void Reflect(TypeBuilder<PanelCompanion>& t);

private:
    void Apply(bool shown);
};

} // namespace dz
