/*
 * Drives NavCrowd by itself, without a World: a level is baked, the mesh is handed over by
 * pointer, agents are added and given destinations, and Update is called in steps of 1/60 s.
 * Agents are addressed by the index AddAgent returns, and their position, velocity and remaining
 * distance are read back through it. The meshes are declared before the crowd that points at them,
 * so they outlive it.
 */
#include "NavTestLevels.h"

#include "engine/nav/NavCrowd.h"
#include "engine/nav/PathWalker.h"

namespace dz {
namespace {

using namespace navtest;

TEST(NavCrowd, AgentsWalkingHeadOnDoNotPassThroughEachOther) {
    NavBuildInput corridor = Floor();
    corridor.AddBox({0, 1, 3}, {20, 1, 0.5f}); // walls 5 m apart: a corridor along x
    corridor.AddBox({0, 1, -3}, {20, 1, 0.5f});
    NavMesh mesh;
    ASSERT_TRUE(Bake(corridor, mesh));
    NavCrowd crowd;
    crowd.SetMesh(&mesh);
    NavAgentParams p;
    p.radius = 0.5f;
    p.speed = 3;
    // Both agents are on the line z = 0 and swap ends, so without avoidance they would meet at x =
    // 0.
    const int a = crowd.AddAgent({-8, 0, 0}, p);
    const int b = crowd.AddAgent({8, 0, 0}, p);
    // AddAgent returns -1 when the agent cannot be placed, so 0 is a valid index.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(crowd.SetDestination(a, {8, 0, 0}));
    ASSERT_TRUE(crowd.SetDestination(b, {-8, 0, 0}));
    float closest = 1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        crowd.Update(1.0f / 60.0f);
        const glm::vec3 pa = crowd.Position(a), pb = crowd.Position(b);
        closest = std::min(closest, glm::length(glm::vec3(pa.x - pb.x, 0, pa.z - pb.z)));
    }
    // Bodies of radius 0.5 touch at 1.0 m between centres; 0.2 m of overlap is tolerated.
    EXPECT_GT(closest, 0.8f) << "two agents of radius 0.5 overlapped";
    EXPECT_LT(glm::length(crowd.Position(a) - glm::vec3(8, 0, 0)), 0.6f);
    EXPECT_LT(glm::length(crowd.Position(b) - glm::vec3(-8, 0, 0)), 0.6f);
    EXPECT_LT(crowd.RemainingDistance(a), 0.6f);
}

TEST(NavCrowd, StoppingDistanceStopFlagSpeedAndWarp) {
    NavMesh mesh;
    ASSERT_TRUE(Bake(Floor(), mesh));
    NavCrowd crowd;
    crowd.SetMesh(&mesh);
    NavAgentParams p;
    p.speed = 4;
    // At 100 m/s² the full 4 m/s is reached in 0.04 s, so the distance covered in the first second
    // is nearly speed times time.
    p.acceleration = 100;
    p.stoppingDistance = 3;
    const int a = crowd.AddAgent({-10, 0, 0}, p);
    ASSERT_TRUE(crowd.SetDestination(a, {10, 0, 0}));
    float top = 0;
    for (int i = 0; i < 60; ++i) {
        crowd.Update(1.0f / 60.0f);
        top = std::max(top, glm::length(crowd.Velocity(a)));
    }
    EXPECT_NEAR(top, 4.0f, 0.05f);
    // The remaining distance runs to the goal itself: 20 - 4 = 16 m after one second. The stopping
    // distance of 3 is not taken off.
    EXPECT_NEAR(crowd.RemainingDistance(a), 20.0f - 4.0f * 1.0f, 0.6f);
    // Stopped: it slows to a stand and stays put.
    crowd.SetStopped(a, true);
    // The first half second is for braking; the position to hold is read only after it.
    for (int i = 0; i < 30; ++i) {
        crowd.Update(1.0f / 60.0f);
    }
    const glm::vec3 held = crowd.Position(a);
    for (int i = 0; i < 30; ++i) {
        crowd.Update(1.0f / 60.0f);
    }
    EXPECT_LT(glm::length(crowd.Position(a) - held), 1e-3f);
    crowd.SetStopped(a, false);
    // About 13 m are left to the halting point, a little over 3 s at 4 m/s, so 8 s also covers
    // coming to rest.
    for (int i = 0; i < 60 * 8; ++i) {
        crowd.Update(1.0f / 60.0f);
    }
    // It halts about its stopping distance short of the goal.
    EXPECT_NEAR(glm::length(crowd.Position(a) - glm::vec3(10, 0, 0)), 3.0f, 0.5f);
    EXPECT_LT(glm::length(crowd.Velocity(a)), 0.05f);

    ASSERT_TRUE(crowd.Warp(a, {0, 0, 12}));
    EXPECT_LT(FlatDistance(crowd.Position(a), {0, 0, 12}), 0.05f);
    // z = 90 is far off the floor, which ends at z = 20, so both the warp and the new agent are
    // refused.
    EXPECT_FALSE(crowd.Warp(a, {0, 0, 90}));
    EXPECT_EQ(crowd.AddAgent({0, 0, 90}, p), -1);
    crowd.RemoveAgent(a);
    EXPECT_EQ(crowd.AgentCount(), 0);
}

TEST(NavCrowd, AgentsKeepTheirPlaceWhenTheMeshIsRebaked) {
    NavMesh first, second;
    ASSERT_TRUE(Bake(Floor(), first));
    ASSERT_TRUE(Bake(FloorWithWall(), second));
    NavCrowd crowd;
    crowd.SetMesh(&first);
    const int a = crowd.AddAgent({-10, 0, 5}, {});
    // Start and goal are on the same side of the wall, so the straight way is open on both meshes.
    ASSERT_TRUE(crowd.SetDestination(a, {-10, 0, -5}));
    for (int i = 0; i < 60; ++i) {
        crowd.Update(1.0f / 60.0f);
    }
    const glm::vec3 before = crowd.Position(a);
    crowd.SetMesh(nullptr); // a level without navigation for a while
    EXPECT_EQ(crowd.Position(a), before);
    crowd.SetMesh(&second);
    // The agent is put back on a different mesh, so a small shift is allowed here, while with no
    // mesh the position must stay exactly equal.
    EXPECT_LT(FlatDistance(crowd.Position(a), before), 0.05f);
    // SetDestination is not called again: arriving shows that the goal outlived both mesh changes.
    for (int i = 0; i < 60 * 6; ++i) {
        crowd.Update(1.0f / 60.0f);
    }
    EXPECT_LT(FlatDistance(crowd.Position(a), {-10, 0, -5}), 0.6f) << "and its destination";
}

} // namespace
} // namespace dz
