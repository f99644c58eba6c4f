/*
 * Copies the state of ManagerScore into the texts once a frame, in the late update. Opacity and
 * size are written each time, while the strings are rebuilt only when the floored score or the
 * pay-out count differs from the one last shown.
 */
#include "game/enemies/ScoreDisplay.h"

#include "engine/ui/UIText.h"
#include "game/enemies/ManagerScore.h"

#include <algorithm>
#include <cmath>

namespace dz {

void ScoreDisplay::Reflect(TypeBuilder<ScoreDisplay>& t) {
    DZ_FIELDS(t, score, scoreText, popUpText, hitMarker, streakText, streakNames);
}
DZ_REGISTER_COMPONENT(ScoreDisplay)

namespace {
// ManagerScore's alphas are seconds left, so they can exceed 1: a pop-up with 2 s to go stays
// fully opaque for the first second and fades over the last.
void SetOpacity(UIText& text, float alpha) {
    text.color.a = std::clamp(alpha, 0.0f, 1.0f);
}
} // namespace

void ScoreDisplay::OnStart() {
    if (!score)
        score = GetComponent<ManagerScore>();
}

void ScoreDisplay::OnLateUpdate() {
    const ManagerScore* s = score.Get();
    if (!s)
        return;
    if (UIText* t = scoreText.Get()) {
        const long long value = static_cast<long long>(std::floor(s->currentScore));
        if (value != shownScore) {
            shownScore = value;
            t->text = "SCORE " + std::to_string(value);
        }
    }
    // shownPayout starts at -1, so the first update counts as new and replaces the layout's
    // placeholder texts.
    const bool newPayout = s->PayoutCount() != shownPayout;
    if (UIText* t = popUpText.Get()) {
        if (newPayout)
            t->text = "+" + std::to_string(s->pointToAdd);
        t->fontSize = static_cast<int>(std::lround(s->scoreSize));
        SetOpacity(*t, s->show ? s->alpha : 0.0f);
    }
    if (UIText* t = streakText.Get()) {
        if (newPayout) {
            const int kills = s->LastStreak();
            // Two kills give entry 0; seven kills give min(5, 3) = 3, the last of the four default
            // names. A single kill clears the text.
            t->text = kills >= 2 && !streakNames.empty()
                          ? streakNames[std::min(static_cast<size_t>(kills - 2), streakNames.size() - 1)]
                          : std::string();
        }
        SetOpacity(*t, s->show ? s->alpha : 0.0f);
    }
    if (UIText* t = hitMarker.Get())
        SetOpacity(*t, s->alphaHit);
    shownPayout = s->PayoutCount();
}

} // namespace dz
