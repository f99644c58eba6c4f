// What soldiers notice and how they react to it: the sight cone and line of sight (walls hide,
// glass does not), awareness building faster up close, hearing, the squad's shared sighting and
// the state sequence of a whole engagement.

#include "AgentArena.h"

#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "tests/engine/nav/NavTestLevels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dz {
namespace {

using namespace agenttest;

struct SightCase {
    const char* what;
    float targetZ; // the target stands on the z axis; the soldier at the origin faces +z
    bool wall;     // a wall across z = 5
    const char* wallTag;
    bool noticed;
};

TEST(SoldierPerception, NoticedInTheConeAndInSightWithinTheReactionTimeNotBehindOrBehindAWall) {
    const SightCase cases[] = {
        {"in the cone at 10 m", 10, false, "Untagged", true},
        {"behind the soldier", -10, false, "Untagged", false},
        {"behind a wall", 10, true, "Untagged", false},
        {"behind a glass pane", 10, true, "Glass", true},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRandom().Seed(3);
        Arena a;
        if (c.wall)
            a.Box("Wall", {0, 1.5f, 5}, {4, 1.5f, 0.1f}, 0, c.wallTag);
        a.Target({0, 0, c.targetZ});
        SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
        const double took = a.RunUntil(3.0, [&] { return s.state == SoldierState::Engage; });
        if (c.noticed) {
            EXPECT_GT(took, 0);
            EXPECT_LE(took, s.reactionTime) << "noticed within the reaction time at 10 m";
        } else {
            EXPECT_LT(took, 0) << "never noticed";
            EXPECT_EQ(s.state, SoldierState::Patrol);
            EXPECT_FLOAT_EQ(s.awareness, 0.0f);
        }
    }
}

TEST(SoldierPerception, AwarenessBuildsFasterUpCloseAndACrouchedTargetIsSeenLessFar) {
    auto noticeTime = [](float distance, float height) {
        EngineRandom().Seed(3);
        Arena a;
        a.Target({0, 0, distance}, height);
        SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
        return a.RunUntil(5.0, [&] { return s.state == SoldierState::Engage; });
    };
    const double near = noticeTime(6, 2), mid = noticeTime(20, 2), far = noticeTime(40, 2);
    EXPECT_GT(near, 0);
    EXPECT_LT(near, mid);
    EXPECT_LT(mid, far);
    // 40 m is beyond the 45 × 0.75 m a crouched target is seen at; 20 m is not.
    EXPECT_LT(noticeTime(40, 1.4f), 0);
    EXPECT_GT(noticeTime(20, 1.4f), 0);
}

TEST(SoldierPerception, AGunshotWithinHearingTurnsTheSoldierTowardItAndOneBeyondDoesNot) {
    Arena a;
    a.Target({0, 0, -80}); // far behind: never seen
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    a.Run(0.1);
    AgentsSystem::ReportNoise(a.world, {50, 1, 0}, 1.0f); // 50 m: beyond the 35 m radius
    a.Run(0.5);
    EXPECT_EQ(s.state, SoldierState::Patrol);
    AgentsSystem::ReportNoise(a.world, {20, 1, 0}, 1.0f); // due right, within the radius
    a.Run(1.0);
    EXPECT_EQ(s.state, SoldierState::Suspicious);
    const glm::vec3 f = s.transform().forward();
    EXPECT_GT(f.x, std::cos(glm::radians(10.0f))) << "faces the noise, forward " << f.x << " " << f.z;
    // A loud explosion is heard farther.
    Arena b;
    SoldierAgent& t = b.Soldier({0, 0, 0}, 0);
    b.Run(0.1);
    AgentsSystem::ReportNoise(b.world, {0, 1, -60}, 2.0f);
    b.Run(0.1);
    EXPECT_EQ(t.state, SoldierState::Suspicious);
    // After looking for a while with nothing to see, back to patrol.
    b.Run(t.suspiciousTime + 0.5);
    EXPECT_EQ(t.state, SoldierState::Patrol);
}

TEST(SoldierPerception, ASightingIsSharedWithTheSquadButNotWithAnotherSquad) {
    Arena a;
    a.Target({0, 0, 15});
    GameObject& alpha = a.Squad("Alpha");
    GameObject& bravo = a.Squad("Bravo");
    SoldierAgent& spotter = a.Soldier({0, 0, 0}, 0, &alpha);
    SoldierAgent& mate = a.Soldier({6, 0, 0}, 180, &alpha);   // faces away
    SoldierAgent& other = a.Soldier({-6, 0, 0}, 180, &bravo); // faces away, another squad
    a.Run(1.0);
    EXPECT_EQ(spotter.state, SoldierState::Engage);
    EXPECT_EQ(mate.state, SoldierState::Engage) << "told by the spotter";
    EXPECT_NEAR(glm::length(mate.lastKnownPosition - a.target->transform.position()), 0.0f, 0.5f);
    EXPECT_NE(other.state, SoldierState::Engage);
    EXPECT_TRUE(alpha.GetComponent<SoldierSquad>()->hasContact);
    EXPECT_FALSE(bravo.GetComponent<SoldierSquad>()->hasContact);
}

// The target fires from behind a wall (heard), steps out (seen, shot at), hides again (lost) and
// is gone: the soldier goes patrol -> suspicious -> engage -> search -> patrol, and the same
// seed gives the same fight.
std::vector<int> Engagement(uint64_t seed, float* hash) {
    EngineRandom().Seed(seed);
    Arena a;
    a.Box("Wall", {4, 1.5f, 12}, {3, 1.5f, 0.2f});
    GameObject& target = a.Target({4, 0, 14});
    SoldierAgent& s = a.Soldier({0, 0, 0}, 90);
    s.loseContactTime = 3.0f;
    s.searchTime = 2.0f;
    std::vector<int> states{static_cast<int>(s.state)};
    auto step = [&](double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) {
            a.world.RunFrame(1.0 / 60.0);
            if (states.back() != static_cast<int>(s.state))
                states.push_back(static_cast<int>(s.state));
        }
    };
    step(0.5);
    AgentsSystem::ReportNoise(a.world, target.transform.position(), 1.0f);
    step(1.0);
    target.transform.SetPosition({-3, 1, 14}); // out from behind the wall
    step(2.0);
    target.transform.SetPosition({4, 1, 14}); // back behind it
    step(0.5);
    target.transform.SetPosition({4, 1, 200}); // and away
    step(20.0);
    if (hash)
        *hash = s.transform().position().x * 31 + s.transform().position().z + s.shotsFired * 0.001f +
                a.target->GetComponent<ArenaTarget>()->taken;
    return states;
}

TEST(SoldierPerception, AnEngagementRunsPatrolSuspiciousEngageSearchPatrolTheSameWayForOneSeed) {
    float h1 = 0, h2 = 0;
    const std::vector<int> states = Engagement(11, &h1);
    const std::vector<int> expected{0, 1, 2, 3, 0};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(Engagement(11, &h2), states);
    EXPECT_EQ(h1, h2) << "the same seed, the same fight";
}

} // namespace
} // namespace dz
