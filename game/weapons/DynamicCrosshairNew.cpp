/*
 * Places the four bars of the HUD's cross every frame, at a distance from the centre worked out
 * from `spread` and the screen height. OnStart looks for a HUD unless one was set, and OnUpdate
 * touches nothing until both the HUD and its `RootCross` exist. While `showCrosshair` is false the
 * whole root is switched off and the bars keep their last layout.
 */
#include "game/weapons/DynamicCrosshairNew.h"

#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "game/flow/HUDManager.h"

namespace dz {

namespace {

void PlaceBar(const Ref<UIRect>& bar, glm::vec2 position, glm::vec2 size, const dz::Color& colour) {
    if (!bar)
        return;
    bar->SetLocalPosition(position);
    bar->SetSize(size);
    if (Ref<UIImage> image = bar->GetComponent<UIImage>())
        image->color = colour;
}

} // namespace

void DynamicCrosshairNew::OnStart() {
    if (!HUD)
        HUD = world().FindComponent<HUDManager>();
}

void DynamicCrosshairNew::OnUpdate() {
    if (!HUD || !HUD->RootCross)
        return;
    GameObject& root = HUD->RootCross->gameObject();
    if (!showCrosshair) {
        if (root.activeSelf())
            root.SetActive(false);
        return;
    }
    // A spread of 30 on a screen 1080 high with a border of 0.4 gives 30 * 1050 / 600 - 0.4 =
    // 52.1.
    const float d = BarOffset(spread, static_cast<float>(Screen::Height()), borderSize);
    if (!root.activeSelf())
        root.SetActive(true);
    PlaceBar(HUD->CrossUp, {0, d}, {cWidth, cLength}, Color);
    PlaceBar(HUD->CrossDown, {0, -d}, {cWidth, cLength}, Color);
    PlaceBar(HUD->CrossRight, {d, 0}, {cLength, cWidth}, Color);
    PlaceBar(HUD->CrossLeft, {-d, 0}, {cLength, cWidth}, Color);
    root.transform.SetLocalScale({SizeRoot, SizeRoot, SizeRoot});
}

void DynamicCrosshairNew::Reflect(TypeBuilder<DynamicCrosshairNew>& t) {
    DZ_FIELDS(t, showCrosshair, HUD, crosshairTexture, backTexture, Color, cLength, cWidth, borderSize,
              SizeRoot, spread, crosshairType);
}

DZ_REGISTER_COMPONENT(DynamicCrosshairNew)

} // namespace dz
