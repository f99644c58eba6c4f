#include "game/player/PlayerStatusText.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/UIText.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PlayerController.h"

#include <cmath>

namespace dz {

namespace {
const char* PostureName(int state) {
    switch (state) {
    case PlayerController::kStanding:
        return "standing";
    case PlayerController::kCrouching:
        return "crouching";
    case PlayerController::kProne:
        return "prone";
    default:
        return "?";
    }
}
} // namespace

void PlayerStatusText::OnStart() {
    text = GetComponent<UIText>();
    if (!player)
        player = world().FindComponent<PlayerController>();
    if (!health)
        health = world().FindComponent<HealthControllerPlayer>();
}

void PlayerStatusText::OnUpdate() {
    if (!text)
        return;
    // The player object goes inactive on death; its components stay readable. The hit points
    // field keeps whatever the last hit left (a kill zone takes it far below zero); the line
    // shows 0 then.
    const float hitPoints = health ? health->hitPoints : 0.0f;
    const bool dead = !player || !player->gameObject().activeInHierarchy() || hitPoints <= 0.0f;
    const int hp = hitPoints > 0.0f ? static_cast<int>(std::trunc(hitPoints)) : 0;
    const int state = player ? player->state : 0;
    // Asking to rise under a low roof does nothing; the hint says why, for a moment after each try.
    if (player && player->riseRefused && !dead)
        hintLeft = kHintSeconds;
    else if (hintLeft > 0.0f)
        hintLeft -= static_cast<float>(Time::UnscaledDeltaTime());
    const bool hinting = hintLeft > 0.0f && !dead;
    if (hp == shownHitPoints && state == shownState && dead == shownDead && hinting == shownHint)
        return;
    shownHitPoints = hp;
    shownState = state;
    shownDead = dead;
    shownHint = hinting;
    const char* kNoRoom = "No room to stand";
    text->text =
        "HP " + std::to_string(hp) + "   " + (dead ? "dead - R or Enter restarts" : PostureName(state));
    if (hint)
        hint->text = hinting ? kNoRoom : "";
    else if (hinting)
        text->text += std::string("   ") + kNoRoom;
}

void PlayerStatusText::Reflect(TypeBuilder<PlayerStatusText>& t) {
    DZ_FIELDS(t, player, health, hint);
    t.InternalRef(&PlayerStatusText::text); // found on first activation
}

DZ_REGISTER_COMPONENT(PlayerStatusText)

} // namespace dz
