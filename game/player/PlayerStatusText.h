#pragma once
// A small status line for the training level until the real HUD lands: hit points and posture,
// written into the UIText on the same object whenever either changes.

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

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<PlayerStatusText>& t);

private:
    Ref<UIText> text;
    int shownHitPoints = -1;
    int shownState = -1;
    bool shownDead = false;
};

} // namespace dz
