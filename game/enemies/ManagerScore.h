#pragma once
// The player's points for the level. Lives on the one object named and tagged "ScoreManager".
// Kills reported with addScore are gathered into streaks: each kill restarts a one-second wait,
// and when it runs out the streak is paid at once with a reward sound, a bonus of 100 per kill for
// two kills or more and the streak's announcement. The shown score then counts up to the new total
// over about three seconds, however large the pay-out. Every hit (DrawCrosshair) plays the hit
// sound and lights the hit marker, which fades over a second. Nothing here is stored: the points
// last for the level.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace dz {

class AudioSource;

class ManagerScore : public Component {
private:
    float baseSize = 40.0f; // resting font size of the points pop-up, canvas units
public:
    float scoreSize = 0.0f;      // current size of the pop-up: grows for 0.3 s, then shrinks back
    float secondsToShow = 2.0f;  // how long the pop-up stays, s
    float tempTimeToShow = 0.0f; // time left of the pop-up, s
    bool show = false;           // the pop-up is showing
    float currentScore = 0.0f;   // the points as shown and as spent
    float tempScore = 0.0f;      // the points currentScore counts up to
    int32_t pointToAdd = 0;      // points of the last pay-out, for the pop-up
private:
    float tempSpeed = 0.0f; // size of the pending count-up; a third of it is counted per second
public:
    float alpha = 0.0f; // opacity of the pop-up (= tempTimeToShow)
    AssetRef<AudioClipAsset> rewardSound, hitSound, buySound;
    Ref<AudioSource> aSource; // plays rewardSound
private:
    float time = 0.0f; // time left of the hit marker, s
public:
    float alphaHit = 0.0f;      // opacity of the hit marker (= time); the HUD reads it
    bool updatingScore = false; // currentScore is still counting up (the shop refuses then)
private:
    float waitTime = 0.0f;     // time left before the pending streak is paid, s
    float finalScore = 0.0f;   // points gathered in the pending streak
    int32_t killedEnemies = 0; // kills in the pending streak
public:
    // Announcements: entry k - 2 for a streak of k kills; a longer streak plays the last one.
    std::vector<AssetRef<AudioClipAsset>> streakKillSounds;
    Ref<AudioSource> quakeASource; // plays the announcements
    int32_t roundNR = 0;           // the current wave, set by the wave spawner

    // A kill (or any paid event) worth `value` points.
    void addScore(int value);
    // Spends points at once, without a count-down.
    void DecreaseScore(int amount);
    // A hit: the hit sound and the hit marker.
    void DrawCrosshair();

    // The kills of the last streak paid (0 before any), and how many pay-outs there were, for the
    // score display's streak text.
    int LastStreak() const { return lastStreak; }
    int PayoutCount() const { return payouts; }
    float BaseSize() const { return baseSize; }

    // The score object of a world: by tag, as most receivers look it up, or by name, as the beast
    // does. Empty when there is none; the caller then skips its score calls.
    static Ref<ManagerScore> FindByTag(const World& world);
    static Ref<ManagerScore> FindByName(const World& world);

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<ManagerScore>& t);

private:
    void PayOut();
    AudioSource* OwnSource() const;
    int lastStreak = 0;
    int payouts = 0;
};

// One hit on a receiver with hit points: ignored while they are at or below 0 (no feedback);
// otherwise subtracts the damage and gives the hit feedback. Returns whether this hit killed.
bool TakeHit(float& hitPoints, float damage, ManagerScore* score);

} // namespace dz
