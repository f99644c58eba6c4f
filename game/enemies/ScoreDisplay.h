#pragma once
// The score object's small interface until the HUD takes it over: the points as they count up,
// the pop-up of the last pay-out (its size and fade are ManagerScore's), the hit marker and the
// name of the last streak. It only reads ManagerScore; texts are rebuilt only when what they show
// changes.

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace dz {

class ManagerScore;
class UIText;

class ScoreDisplay : public Component {
public:
    Ref<ManagerScore> score; // the score shown; the one on this object when empty
    Ref<UIText> scoreText;   // "SCORE 1250"
    Ref<UIText> popUpText;   // "+300", sized by scoreSize, faded by alpha
    Ref<UIText> hitMarker;   // faded by alphaHit
    Ref<UIText> streakText;  // the last streak's name, shown while its pop-up shows
    // Names of streaks of 2, 3, … kills; a longer streak shows the last.
    std::vector<std::string> streakNames{"DOUBLE KILL", "TRIPLE KILL", "MULTI KILL", "RAMPAGE"};

    void OnStart() override;
    void OnLateUpdate() override;
    static void Reflect(TypeBuilder<ScoreDisplay>& t);

private:
    long long shownScore = -1;
    int shownPayout = -1;
};

} // namespace dz
