#pragma once
// The dynamic crosshair: four bars of the HUD that move apart with the weapon's spread and the
// player's movement. The drawn weapon writes `spread` every frame and `crosshairType` on draw.

#include "engine/core/Component.h"
#include "engine/core/Value.h"

#include <string>

namespace dz {

class HUDManager;

class DynamicCrosshairNew : public Component {
public:
    bool showCrosshair = true;
    Ref<HUDManager> HUD; // found on first activation when not set
    std::string crosshairTexture;
    std::string backTexture;
    dz::Color Color{1.0f, 1.0f, 1.0f, 1.0f};
    float cLength = 10.0f;   // bar length, interface units
    float cWidth = 3.0f;     // bar thickness
    float borderSize = 0.4f; // taken off the bar offset
    float SizeRoot = 1.0f;   // uniform scale of the crosshair root
    float spread = 0.0f;
    int crosshairType = 0;

    // The bars' distance from the centre for a screen of that height, interface units.
    static float BarOffset(float spread, float screenHeight, float borderSize) {
        return spread * (screenHeight - spread) / 600.0f - borderSize;
    }

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<DynamicCrosshairNew>& t);
};

} // namespace dz
