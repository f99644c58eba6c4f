#pragma once
// A small status line for the training level until the real HUD lands: hit points and posture,
// written into the UIText on the same object whenever either changes; and the hint "No room to
// stand" for a moment after the player asked to rise and the headroom refused it (into `hint`, or
// at the end of the line when there is none).

#include "engine/core/Component.h"

#include <string>

namespace dz {

class HealthControllerPlayer;
class PlayerController;
class UIText;

class PlayerStatusText : public Component {
public:
    Ref<PlayerController> player;
    Ref<HealthControllerPlayer> health;
    Ref<UIText> hint;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<PlayerStatusText>& t);

private:
    Ref<UIText> text;
    int shownHitPoints = -1;
    int shownState = -1;
    bool shownDead = false;
    bool shownHint = false;
    float hintLeft = 0.0f; // seconds the hint still shows
    static constexpr float kHintSeconds = 1.5f;
};

} // namespace dz
