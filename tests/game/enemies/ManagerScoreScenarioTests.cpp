// The score through the scenario runner, at frames of 1/16 s so that a second is exactly 16
// frames: the one-second wait, streaks and their bonus, the count-up, spending, the pop-up's size
// and the hit marker.

#include "tests/game/enemies/EnemyScenario.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

constexpr double kDt = 1.0 / 16.0;
const std::string kSM = "ScoreManager";

json ScoreProbes() {
    json p = json::array();
    for (const char* f : {"currentScore", "tempScore", "pointToAdd", "updatingScore", "scoreSize", "show",
                          "alpha", "alphaHit", "killedEnemies", "tempSpeed", "waitTime"})
        p.push_back(ProbeOf(kSM, "ManagerScore", f));
    return p;
}

json ScoreScenario(int frames) {
    json s = Scenario(json::array({ScoreManagerObject()}), frames, kDt);
    s["trace"] = json::array({"sound"});
    ProbeEveryFrame(s, ScoreProbes());
    return s;
}

void Kill(json& s, int frame, int points) {
    At(s, frame, "send", SendTo(kSM, "addScore", points));
}

// First pay-out frame at or after `from`, by the target score changing.
int PayoutFrame(const ScenarioOutput& o, int from, int to, float before) {
    for (int f = from; f < to; ++f)
        if (o.Number(f, kSM, "ManagerScore", "tempScore") != before)
            return f;
    return -1;
}

// A kill sent before frame 0 waits a second: 16 frames of 1/16 s bring the wait to 0 in frame 15,
// which pays. A single kill pays only its points, with the reward sound and no announcement.
TEST(ManagerScore, OneSecondWaitThenASingleKillPaysItsPoints) {
    json s = ScoreScenario(70);
    Kill(s, 0, 150);
    ScenarioOutput o = RunScenarioJson(s, "single kill");
    EXPECT_EQ(PayoutFrame(o, 0, 70, 0.0f), 15);
    EXPECT_FLOAT_EQ(o.Number(14, kSM, "ManagerScore", "tempScore"), 0.0f);
    EXPECT_FLOAT_EQ(o.Number(15, kSM, "ManagerScore", "tempScore"), 150.0f);
    EXPECT_EQ(o.Probe(15, kSM, "ManagerScore", "pointToAdd"), 150);
    EXPECT_EQ(o.Probe(15, kSM, "ManagerScore", "killedEnemies"), 0);
    const auto reward = o.Sounds("score_reward");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0].first, 15);
    EXPECT_FLOAT_EQ(reward[0].second, 1.0f);
    EXPECT_TRUE(o.Sounds("streak_double").empty());
    // The count-up: a third of the pay-out per second from the pay-out frame on, so 16 frames
    // later (frame 30) it shows 16 x 150 / 3 / 16 = 50 and is still counting; 48 frames in all
    // reach 150 (frame 62), where it stops exactly and the next frame reads not updating.
    EXPECT_NEAR(o.Number(30, kSM, "ManagerScore", "currentScore"), 50.0f, 1e-3f);
    EXPECT_EQ(o.Probe(30, kSM, "ManagerScore", "updatingScore"), true);
    EXPECT_NEAR(o.Number(61, kSM, "ManagerScore", "currentScore"), 150.0f - 150.0f / 48.0f, 1e-3f);
    EXPECT_FLOAT_EQ(o.Number(62, kSM, "ManagerScore", "currentScore"), 150.0f);
    EXPECT_FLOAT_EQ(o.Number(62, kSM, "ManagerScore", "tempSpeed"), 0.0f);
    EXPECT_EQ(o.Probe(63, kSM, "ManagerScore", "updatingScore"), false);
}

// Streaks chain kill by kill: each kill restarts the wait, so kills 15/16 s apart join one streak.
// Rows: kill frames, points each, then the pay-out frame, the paid total (points + 100 per kill
// from two kills on) and the announcement heard (entry k - 2; past the list's end, its last).
struct StreakCase {
    std::vector<int> frames;
    int points;
    int payout;
    int total;
    const char* announcement;
};

TEST(ManagerScore, StreakBonusesChainKillByKill) {
    const std::vector<StreakCase> cases{
        {{0}, 100, 15, 100, nullptr},
        {{0, 15}, 100, 30, 200 + 200, "streak_double"},          // two kills: +200
        {{0, 8, 23}, 100, 38, 300 + 300, "streak_triple"},       // three: +300
        {{0, 4, 8, 12, 16}, 50, 31, 250 + 500, "streak_triple"}, // five, past the list of two
    };
    for (const StreakCase& c : cases) {
        SCOPED_TRACE("streak of " + std::to_string(c.frames.size()));
        json s = ScoreScenario(45);
        for (int f : c.frames)
            Kill(s, f, c.points);
        ScenarioOutput o = RunScenarioJson(s, "streak");
        EXPECT_EQ(PayoutFrame(o, 0, 45, 0.0f), c.payout);
        EXPECT_FLOAT_EQ(o.Number(c.payout, kSM, "ManagerScore", "tempScore"), static_cast<float>(c.total));
        EXPECT_EQ(o.Probe(c.payout, kSM, "ManagerScore", "pointToAdd"), c.total);
        EXPECT_EQ(o.Probe(c.payout, kSM, "ManagerScore", "killedEnemies"), 0);
        int announcements = 0;
        for (const char* clip : {"streak_double", "streak_triple"})
            for (auto [frame, volume] : o.Sounds(clip)) {
                ++announcements;
                EXPECT_STREQ(clip, c.announcement);
                EXPECT_EQ(frame, c.payout);
                EXPECT_FLOAT_EQ(volume, 0.7f);
            }
        EXPECT_EQ(announcements, c.announcement ? 1 : 0);
    }
}

// A kill a second or more after the previous one starts a new streak: two pay-outs, no bonus.
TEST(ManagerScore, KillsASecondApartAreSeparateStreaks) {
    json s = ScoreScenario(40);
    Kill(s, 0, 100);
    Kill(s, 16, 100); // the first streak paid in frame 15
    ScenarioOutput o = RunScenarioJson(s, "separate streaks");
    EXPECT_EQ(PayoutFrame(o, 0, 40, 0.0f), 15);
    EXPECT_EQ(PayoutFrame(o, 16, 40, 100.0f), 31);
    EXPECT_FLOAT_EQ(o.Number(31, kSM, "ManagerScore", "tempScore"), 200.0f);
    EXPECT_EQ(o.Sounds("score_reward").size(), 2u);
    EXPECT_TRUE(o.Sounds("streak_double").empty());
}

// Spending during a count-up lowers the shown and the target score at once, and the count-up
// goes on toward the lowered target; a second pay-out during the first's count-up speeds it up
// and neither overshoots.
TEST(ManagerScore, SpendingAndOverlappingPayoutsDuringACountUp) {
    json s = ScoreScenario(120);
    Kill(s, 0, 300);                                     // paid in frame 15
    At(s, 20, "send", SendTo(kSM, "DecreaseScore", 50)); // 5 frames of 100/16 counted by then
    Kill(s, 24, 600);                                    // paid in frame 39
    ScenarioOutput o = RunScenarioJson(s, "count-up");
    const float before = o.Number(19, kSM, "ManagerScore", "currentScore");
    EXPECT_NEAR(before, 5.0f * 300.0f / 3.0f / 16.0f, 1e-3f);
    // Frame 20 counts once more and is lowered by 50 (below zero: nothing stops that).
    EXPECT_NEAR(o.Number(20, kSM, "ManagerScore", "currentScore"), before + 100.0f / 16.0f - 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(o.Number(20, kSM, "ManagerScore", "tempScore"), 250.0f);
    EXPECT_EQ(o.Sounds("score_buy").size(), 1u);
    EXPECT_FLOAT_EQ(o.Number(39, kSM, "ManagerScore", "tempScore"), 850.0f);
    float last = -1e9f;
    for (int f = 21; f < 120; ++f) {
        const float shown = o.Number(f, kSM, "ManagerScore", "currentScore");
        EXPECT_GE(shown, last) << "frame " << f;
        EXPECT_LE(shown, o.Number(f, kSM, "ManagerScore", "tempScore")) << "frame " << f;
        last = shown;
    }
    EXPECT_FLOAT_EQ(o.Number(119, kSM, "ManagerScore", "currentScore"), 850.0f);
    EXPECT_EQ(o.Probe(119, kSM, "ManagerScore", "updatingScore"), false);
}

// The pop-up after a pay-out in frame 15: it grows by 200/s but never past baseSize + 20 = 60,
// for the first 0.3 s of its 2 s; then it shrinks by 100/s back to 40; after 2 s it hides. Its
// opacity is the time left.
TEST(ManagerScore, PopUpSizeEnvelope) {
    json s = ScoreScenario(55);
    Kill(s, 0, 100);
    ScenarioOutput o = RunScenarioJson(s, "pop-up");
    auto size = [&](int f) { return o.Number(f, kSM, "ManagerScore", "scoreSize"); };
    EXPECT_FLOAT_EQ(size(14), 40.0f);
    EXPECT_EQ(o.Probe(15, kSM, "ManagerScore", "show"), true);
    // Frame 15 pays and shows; its own pop-up step takes 1/16 off the 2 s and grows 12.5.
    EXPECT_FLOAT_EQ(size(15), 52.5f);
    EXPECT_FLOAT_EQ(size(16), 60.0f);  // 65 capped
    EXPECT_FLOAT_EQ(size(18), 60.0f);  // 2 - 4/16 = 1.75 left: still growing, still capped
    EXPECT_FLOAT_EQ(size(19), 53.75f); // 1.6875 left (below 1.7): shrinks by 6.25
    EXPECT_FLOAT_EQ(size(21), 41.25f);
    EXPECT_FLOAT_EQ(size(22), 40.0f); // never below the resting size
    EXPECT_FLOAT_EQ(o.Number(20, kSM, "ManagerScore", "alpha"), 2.0f - 6.0f / 16.0f);
    EXPECT_EQ(o.Probe(45, kSM, "ManagerScore", "show"), true); // 1/16 left
    EXPECT_EQ(o.Probe(46, kSM, "ManagerScore", "show"), false);
    EXPECT_FLOAT_EQ(size(46), 40.0f);
}

// Each hit plays the hit sound at 0.3 and lights the marker, which fades over a second; a hit
// while it fades restarts it at full.
TEST(ManagerScore, HitMarkerRestarts) {
    json s = ScoreScenario(30);
    At(s, 0, "send", SendTo(kSM, "DrawCrosshair"));
    At(s, 8, "send", SendTo(kSM, "DrawCrosshair"));
    ScenarioOutput o = RunScenarioJson(s, "hit marker");
    auto marker = [&](int f) { return o.Number(f, kSM, "ManagerScore", "alphaHit"); };
    EXPECT_FLOAT_EQ(marker(0), 1.0f - 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(marker(7), 0.5f);
    EXPECT_FLOAT_EQ(marker(8), 1.0f - 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(marker(23), 0.0f);
    EXPECT_FLOAT_EQ(marker(29), 0.0f); // stays out
    const auto hits = o.Sounds("hit_marker");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].first, 8);
    EXPECT_FLOAT_EQ(hits[1].second, 0.3f);
}

} // namespace
} // namespace dz::test
