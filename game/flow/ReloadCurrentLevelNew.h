#pragma once
// The end of a level: the HUD goes off, and after secBeforeFade the screen fades to white over
// fadeTime while the sound fades in step; at the end it reports the outcome to the level: a
// completed mission is paid (the level pays once however often this repeats), anything else is
// the player's death. The level adds one on completion; the player's death replacement carries one.

#include "engine/core/Component.h"

namespace dz {

class HUDManager;

class ReloadCurrentLevelNew : public Component {
public:
    float secBeforeFade = 1.0f; // seconds
    float fadeTime = 5.0f;      // seconds
    static Ref<ReloadCurrentLevelNew> instance;

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<ReloadCurrentLevelNew>& t);

private:
    Routine WaitAndFade();

    bool fadeIn = false;
    float tempTime = 0.0f; // fade fraction 0..1
    float time = 0.0f;     // seconds of fade
    Ref<HUDManager> HUD;
};

} // namespace dz
