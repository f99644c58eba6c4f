/*
 * Collects points into streaks, pays them out and animates the score display. addScore only fills
 * finalScore and restarts the streak window; OnUpdate runs the window down and calls PayOut when
 * it closes. PayOut raises the goal tempScore and the speed tempSpeed, and OnUpdate then moves
 * currentScore up to that goal. The same update drives the size and alpha of the pop-up and the
 * fade of the hit mark.
 */
#include "game/enemies/ManagerScore.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/Messages.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
const char* const kScoreManager = "ScoreManager";
constexpr float kStreakWindow = 1.0f;   // s: kills closer than this join one streak
constexpr float kBonusPerKill = 100.0f; // paid per kill of a streak of two or more
constexpr float kCountUpSeconds = 3.0f; // a pay-out counts up over this long
constexpr float kGrowSeconds = 0.3f;    // the pop-up grows for this long after a pay-out
constexpr float kGrowRate = 200.0f;     // pop-up size units per second while growing
constexpr float kShrinkRate = 100.0f;   // and while shrinking back
constexpr float kMaxGrowth = 20.0f;     // the pop-up never exceeds baseSize by more
constexpr float kHitVolume = 0.3f;      // of the hit sound
constexpr float kAnnounceVolume = 0.7f; // of the streak announcements
} // namespace

void ManagerScore::Reflect(TypeBuilder<ManagerScore>& t) {
    DZ_FIELDS(t, baseSize, scoreSize, secondsToShow, tempTimeToShow, show, currentScore, tempScore,
              pointToAdd, tempSpeed, alpha, rewardSound, hitSound, buySound, aSource, time, alphaHit,
              updatingScore, waitTime, finalScore, killedEnemies, streakKillSounds, quakeASource, roundNR);
    t.Message(msg::addScore, &ManagerScore::addScore);
    t.Message(msg::DecreaseScore, &ManagerScore::DecreaseScore);
    t.Message(msg::DrawCrosshair, &ManagerScore::DrawCrosshair);
}
DZ_REGISTER_COMPONENT(ManagerScore)

Ref<ManagerScore> ManagerScore::FindByTag(const World& world) {
    GameObject* o = world.FindWithTag(kScoreManager);
    return o ? o->GetComponent<ManagerScore>() : Ref<ManagerScore>();
}

Ref<ManagerScore> ManagerScore::FindByName(const World& world) {
    GameObject* o = world.FindByName(kScoreManager);
    return o ? o->GetComponent<ManagerScore>() : Ref<ManagerScore>();
}

AudioSource* ManagerScore::OwnSource() const {
    return GetComponent<AudioSource>().Get();
}

void ManagerScore::OnStart() {
    scoreSize = baseSize;
}

// Every call counts as a kill, whatever its value, and sets the window back to a full second:
// calls at 0, 0.8 and 1.6 s are paid together at about 2.6 s.
void ManagerScore::addScore(int value) {
    finalScore += static_cast<float>(value);
    killedEnemies += 1;
    waitTime = kStreakWindow;
}

void ManagerScore::DecreaseScore(int amount) {
    // Both scores drop by the same amount, so a count-up in progress keeps the distance it still
    // has to cover.
    currentScore -= static_cast<float>(amount);
    tempScore -= static_cast<float>(amount);
    if (AudioSource* own = OwnSource(); own && buySound)
        own->PlayOneShot(buySound, 1.0f);
}

void ManagerScore::DrawCrosshair() {
    if (AudioSource* own = OwnSource(); own && hitSound)
        own->PlayOneShot(hitSound, kHitVolume);
    // Starts a one-second fade, which OnUpdate counts down and copies to alphaHit.
    time = 1.0f;
}

void ManagerScore::PayOut() {
    show = true;
    if (aSource && rewardSound)
        aSource->PlayOneShot(rewardSound, 1.0f);
    tempTimeToShow = secondsToShow;
    // Three kills of 50 make finalScore 150 and the bonus 300, so 450 is paid; a single kill gets
    // no bonus.
    const float bonus = killedEnemies >= 2 ? static_cast<float>(killedEnemies) * kBonusPerKill : 0.0f;
    // Truncated toward zero; a streak worth more than an int saturates instead of wrapping.
    const double paid = std::trunc(static_cast<double>(finalScore));
    // The clamp works in double, which holds both limits exactly. A float would round the upper
    // one to 2147483648, and casting that to int32_t is undefined.
    pointToAdd =
        static_cast<int32_t>(std::clamp(static_cast<double>(bonus) + paid, -2147483648.0, 2147483647.0));
    // Added rather than set, so a pay-out during a count-up speeds it up: 450 on top of a running
    // 300 gives 750 / 3 = 250 points per second.
    tempSpeed += finalScore + bonus;
    tempScore += finalScore + bonus;
    finalScore = 0.0f;
    // Two kills play entry 0 and three play entry 1; with four entries a streak of nine plays
    // entry 3. The list must not be empty here, or size() - 1 would wrap around.
    if (killedEnemies >= 2 && quakeASource && !streakKillSounds.empty()) {
        // A streak longer than the list plays its last announcement.
        const size_t entry = std::min(static_cast<size_t>(killedEnemies - 2), streakKillSounds.size() - 1);
        if (streakKillSounds[entry])
            quakeASource->PlayOneShot(streakKillSounds[entry], kAnnounceVolume);
    }
    lastStreak = killedEnemies;
    ++payouts;
    killedEnemies = 0;
}

void ManagerScore::OnUpdate() {
    const float dt = Time::DeltaTime();
    if (waitTime > 0.0f) {
        waitTime -= dt;
        if (waitTime <= 0.0f)
            PayOut();
    }

    if (currentScore < tempScore) {
        updatingScore = true;
        currentScore += tempSpeed / kCountUpSeconds * dt;
        // A frame's step can overshoot, so the score is set exactly to the goal. Clearing the
        // speed lets the next pay-out start from its own amount.
        if (currentScore >= tempScore) {
            currentScore = tempScore;
            tempSpeed = 0.0f;
        }
    } else {
        updatingScore = false;
    }

    if (show) {
        if (tempTimeToShow > 0.0f)
            tempTimeToShow -= dt;
        // With secondsToShow at 2 the pop-up grows until 1.7 s are left. At 200 per second it
        // meets the limit of 20 below after 0.1 s, stays there, then shrinks back within 0.2 s.
        if (tempTimeToShow > secondsToShow - kGrowSeconds)
            scoreSize += kGrowRate * dt;
        else if (scoreSize > baseSize)
            scoreSize = std::max(baseSize, scoreSize - kShrinkRate * dt);
        if (tempTimeToShow <= 0.0f) {
            scoreSize = baseSize;
            show = false;
        }
        scoreSize = std::min(scoreSize, baseSize + kMaxGrowth);
        alpha = tempTimeToShow;
    }

    if (time > 0.0f)
        time -= dt;
    alphaHit = time;
}

// Returns true only for the hit that takes the points from above zero to zero or below, so a
// caller can start the death on it just once: from 30, three hits of 20 return false, true, false.
// A null score merely skips the hit mark.
bool TakeHit(float& hitPoints, float damage, ManagerScore* score) {
    if (hitPoints <= 0.0f)
        return false;
    hitPoints -= damage;
    if (score)
        score->DrawCrosshair();
    return hitPoints <= 0.0f;
}

} // namespace dz
