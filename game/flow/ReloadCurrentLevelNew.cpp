/*
 * Ends a level in two halves: a routine that waits and then raises fadeIn, and a per-frame update
 * that sees the flag, advances the fade and reports once the fraction reaches 1. The level's
 * m_Completed flag is read afresh each frame and decides which outcome is reported.
 */
#include "game/flow/ReloadCurrentLevelNew.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/UIGraphics.h"
#include "game/flow/HUDManager.h"
#include "game/flow/LevelManager.h"

#include <algorithm>

namespace dz {

Ref<ReloadCurrentLevelNew> ReloadCurrentLevelNew::instance;

void ReloadCurrentLevelNew::OnStart() {
    StartRoutine(WaitAndFade());
}

Routine ReloadCurrentLevelNew::WaitAndFade() {
    // Outside a mission (the training level) a death has nothing to report and keeps the HUD.
    if (!LevelManager::m_instance)
        co_return;
    if (!HUD)
        HUD = world().FindComponent<HUDManager>();
    if (HUDManager* hud = HUD.Get())
        hud->SwitchHUD(StateHUD::Disable);
    co_await WaitSeconds{secBeforeFade};
    fadeIn = true;
}

void ReloadCurrentLevelNew::OnUpdate() {
    // Claimed only while empty, so a second component does not take the place of a live one.
    if (!instance)
        instance = Ref<ReloadCurrentLevelNew>(this);
    LevelManager* level = LevelManager::m_instance.Get();
    const bool completed = level && level->m_Completed;
    HUDManager* hud = HUD.Get();
    if (!completed && hud)
        if (UIImage* damage = hud->DamageReciver.Get())
            damage->color = Color{1.0f, 1.0f, 1.0f, 0.5f};
    if (fadeIn) {
        if (time < fadeTime)
            time += Time::DeltaTime();
        // With fadeTime 5, two seconds of fade give 0.4. A fadeTime of zero or less avoids the
        // division and counts as finished at once.
        tempTime = fadeTime > 0.0f ? std::clamp(time / fadeTime, 0.0f, 1.0f) : 1.0f;
        AudioEngine::Global().SetMasterVolume(tempTime);
        if (hud)
            if (UIImage* fade = hud->FadeTexture.Get())
                fade->color = Color{1.0f, 1.0f, 1.0f, tempTime};
    }
    if (tempTime >= 1.0f && level) {
        if (completed)
            level->PlayerCompletedLevel();
        else
            level->PlayerIsKilled();
    }
}

void ReloadCurrentLevelNew::Reflect(TypeBuilder<ReloadCurrentLevelNew>& t) {
    DZ_FIELDS(t, secBeforeFade, fadeTime, fadeIn, tempTime, time);
    t.InternalRef(&ReloadCurrentLevelNew::HUD);
}

DZ_REGISTER_COMPONENT(ReloadCurrentLevelNew)

} // namespace dz
