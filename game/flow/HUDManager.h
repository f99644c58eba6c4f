#pragma once
// The in-game HUD's hub: it holds the on-screen elements that other components drive (the
// crosshair and its bars, the hit marker, the scope overlay, the use-key prompt) and the look
// sensitivity that the player's look reads. The prompt is shown exactly while something usable
// is in reach (ShowInfo, set by the vehicle use ray); vehicle entry hides the crosshair and
// leaving shows it again. The panels, texts and buttons it fills itself come with the HUD proper.

#include "engine/core/Component.h"

namespace dz {

class UIImage;
class UIRect;

class HUDManager : public Component {
public:
    // What a look component uses when the scene has no HUD.
    static constexpr float kDefaultSensitivity = 2.0f;

    Ref<UIRect> RootCross; // the crosshair, laid out by the drawn weapon's crosshair
    Ref<UIRect> CrossUp;
    Ref<UIRect> CrossDown;
    Ref<UIRect> CrossLeft;
    Ref<UIRect> CrossRight;
    Ref<UIImage> hitCross;                   // hit marker
    Ref<UIRect> ScopeRoot;                   // scope overlay, shown while a scope is up
    float sensitivity = kDefaultSensitivity; // look rate the player sets in the settings
    Ref<UIRect> UseKey;                      // use-key prompt
    bool ShowInfo = false;                   // a usable object is in reach

    // Shows or hides the crosshair root.
    void SetCrosshair(bool on);

    void OnUpdate() override;
    static void Reflect(TypeBuilder<HUDManager>& t);
};

} // namespace dz
