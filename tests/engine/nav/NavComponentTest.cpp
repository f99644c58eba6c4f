/*
 * Runs path requests, path followers and agents inside a World, one simulated frame at a time, and
 * checks what they have done after a set number of frames. In these tests the cache points at a
 * temporary folder and the level is registered before the world exists, so the geometry is ready
 * when the mesh is baked. Objects are then created and the world is stepped by 1/60 s. Outcomes
 * arrive through callbacks that fill a local vector, or are read from transforms and component
 * accessors. Frame counts act as time limits: 60 * 12 frames are 12 s of simulated time.
 */
#include "NavTestLevels.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"
#include "engine/nav/PathWalker.h"

namespace dz {
namespace {

using namespace navtest;

// Feeds a fixed level to every world's bake while it lives.
class LevelSource {
public:
    // The lambda keeps its own copy of the level, so the caller's object may change or go away
    // afterwards. It ignores the World it is given, so two worlds alive together bake the same
    // triangles.
    explicit LevelSource(NavBuildInput level)
        : id(NavigationSystem::AddGeometrySource(
              [level](World&, NavBuildInput& in) { in.AddTriangles(level.vertices, level.indices); })) {}
    // Sources are registered through static functions, not per world, so without this the level
    // would leak into the bakes of later tests.
    ~LevelSource() { NavigationSystem::RemoveGeometrySource(id); }

private:
    int id;
};

void RunFrames(World& w, int n) {
    for (int i = 0; i < n; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
}

TEST(NavComponents, RequesterAnswersNextFrameWithWaypointsOrTheErrorFlag) {
    TempCacheDir cache;
    NavBuildInput level = FloorWithWall();
    // AddBox takes a centre and half extents: the top lies at 4.5 + 0.5 = 5, the height used in
    // the requests to {30, 5, 0}.
    level.AddBox({30, 4.5f, 0}, {5, 0.5f, 5}); // an island nobody can reach
    LevelSource source(level);
    World w;
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    GameObject& ai = w.CreateObject("ai");
    auto* seeker = ai.AddComponent<PathRequester>();
    // The callbacks hold a reference to this vector, so its size tells both whether and how often
    // they ran.
    std::vector<PathResult> results;
    seeker->StartPath({-5, 0, 0}, {5, 0, 0}, [&](const PathResult& r) { results.push_back(r); });
    EXPECT_TRUE(results.empty()) << "answered later, not inside the call";
    EXPECT_FALSE(seeker->IsDone());
    RunFrames(w, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error);
    EXPECT_GE(results[0].vectorPath.size(), 3u) << "around the wall";
    EXPECT_TRUE(seeker->IsDone());
    // Both requests are made before a frame runs, so only the second is answered and the count
    // goes from 1 to 2, not 3. Its end at x = 90 lies far beyond the floor, which stops at x = 20.
    seeker->StartPath({-5, 0, 0}, {30, 5, 0}, [&](const PathResult& r) { results.push_back(r); });
    seeker->StartPath({-5, 0, 0}, {90, 0, 0}, [&](const PathResult& r) { results.push_back(r); });
    RunFrames(w, 1);
    ASSERT_EQ(results.size(), 2u) << "a new request replaces the pending one";
    EXPECT_TRUE(results[1].error);
    EXPECT_TRUE(results[1].vectorPath.empty());
    // The island is asked for again on its own, because the earlier request for it was replaced
    // before it could be answered.
    seeker->StartPath({-5, 0, 0}, {30, 5, 0}, [&](const PathResult& r) { results.push_back(r); });
    RunFrames(w, 1);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[2].error) << "an end on an unreachable island is an error";
    // A cancelled request never calls back.
    seeker->StartPath({-5, 0, 0}, {5, 0, 0}, [&](const PathResult& r) { results.push_back(r); });
    seeker->CancelCurrentPathRequest();
    // An answer takes one frame; the second frame would expose a callback that was merely late.
    RunFrames(w, 2);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_TRUE(seeker->IsDone());
    EXPECT_FALSE(w.GetSystem<NavigationSystem>()->LastBakeFromCache());

    // The next load of the same level reads the cache.
    World again;
    // The source is still registered and the settings are again the defaults, so the bake input is
    // the same as for the first world.
    again.CreateObject("navigation").AddComponent<NavMeshSettings>();
    ASSERT_NE(again.GetSystem<NavigationSystem>()->Mesh(), nullptr);
    EXPECT_TRUE(again.GetSystem<NavigationSystem>()->LastBakeFromCache());
}

TEST(NavComponents, ASceneWithNoWalkableGroundLogsAClearError) {
    TempCacheDir cache;
    NavBuildInput walls;
    // The top face is only 0.1 m wide, and the sides are vertical.
    walls.AddBox({0, 5, 0}, {0.05f, 5, 10});
    LevelSource source(walls);
    // Made before the world, so that an error logged at any point of the bake is counted.
    LogCapture log;
    World w;
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    GameObject& ai = w.CreateObject("ai");
    std::vector<PathResult> results;
    ai.AddComponent<PathRequester>()->StartPath({0, 0, 0}, {1, 0, 1},
                                                [&](const PathResult& r) { results.push_back(r); });
    RunFrames(w, 1);
    EXPECT_TRUE(log.Contains("no walkable ground"));
    // Exactly one: the path request made on the failed mesh must not add an error line of its own.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // The request still gets its callback when there is no mesh, so a caller is not left waiting.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].error);
}

TEST(NavComponents, FollowerWalksAroundTheWallToATargetThatMoves) {
    TempCacheDir cache;
    LevelSource source(FloorWithWall());
    World w;
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    GameObject& player = w.CreateObject("player");
    player.transform.SetPosition({10, 0, -10});
    GameObject& zombie = w.CreateObject("zombie");
    zombie.transform.SetPosition({-10, 0, 0});
    auto* follower = zombie.AddComponent<PathFollower>();
    follower->target = Ref<GameObject>(&player);
    follower->speed = 5;
    bool touchedWall = false;
    int frame = 0;
    for (; frame < 60 * 20; ++frame) {
        player.transform.SetPosition(player.transform.position() + glm::vec3(0, 0, 0.5f / 60.0f));
        w.RunFrame(1.0 / 60.0);
        const glm::vec3 p = zombie.transform.position();
        // These bounds are the wall's own footprint, tested against the zombie's centre. The flag
        // accumulates over the frames, so one bad frame is enough to fail.
        touchedWall |= std::abs(p.x) < 0.5f && std::abs(p.z) < 15.0f;
        if (FlatDistance(p, player.transform.position()) < 0.5f) {
            break;
        }
    }
    EXPECT_FALSE(touchedWall);
    // The way round the wall is roughly 31 m, about 6 s at 5 m/s, so 12 s leaves ample room. The
    // loop runs on to 20 s and then ends by itself if the target is never reached.
    EXPECT_LT(frame, 60 * 12) << "never caught up with the target";
    EXPECT_LT(follower->remainingDistance(), 0.6f);
    // Speed 0 holds it where it is; canMove false too.
    follower->speed = 0;
    const glm::vec3 held = zombie.transform.position();
    // The target is moved away first; otherwise a follower that had just arrived would stand still
    // without the speed of 0 being the reason.
    player.transform.SetPosition({-15, 0, 10});
    RunFrames(w, 30);
    EXPECT_EQ(zombie.transform.position(), held);
    // Speed is restored before canMove is cleared, so that only one of the two holds it at a time.
    follower->speed = 5;
    follower->canMove = false;
    RunFrames(w, 30);
    EXPECT_EQ(zombie.transform.position(), held);
    follower->canMove = true;
    RunFrames(w, 30);
    // Half a second at 5 m/s is 2.5 m, so 1 m leaves time to plan and turn.
    EXPECT_GT(glm::length(zombie.transform.position() - held), 1.0f);
    EXPECT_GT(glm::length(follower->velocity()), 4.0f);
    // It faces where it walks.
    const glm::vec3 v = follower->velocity();
    // For unit vectors a dot product above 0.9 means less than about 26 degrees apart. The y part
    // is dropped so that only the heading counts.
    EXPECT_GT(glm::dot(zombie.transform.forward(), glm::normalize(glm::vec3(v.x, 0, v.z))), 0.9f);
}

TEST(NavComponents, FollowerOfAnUnreachableTargetWaitsAndGoesWhenItComesDown) {
    TempCacheDir cache;
    LevelSource source(Floor());
    World w;
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    GameObject& bird = w.CreateObject("bird");
    bird.transform.SetPosition({0, 30, 0}); // far above the mesh: no path at all
    GameObject& zombie = w.CreateObject("zombie");
    zombie.transform.SetPosition({-10, 0, -10});
    auto* follower = zombie.AddComponent<PathFollower>();
    follower->target = Ref<GameObject>(&bird);
    RunFrames(w, 60);
    EXPECT_FALSE(follower->hasPath());
    EXPECT_LT(FlatDistance(zombie.transform.position(), {-10, 0, -10}), 1e-4f);
    bird.transform.SetPosition({10, 0, 10});
    RunFrames(w, 40); // within a re-plan period and a bit
    // The straight way from (-10, -10) to (10, 10) runs along (1, 0, 1). Only the sign is checked,
    // so the result does not depend on the follower's default speed.
    EXPECT_GT(glm::dot(follower->velocity(), glm::vec3(1, 0, 1)), 0.0f) << "heading to the new place";
    // And it keeps re-planning on its period afterwards.
    bird.transform.SetPosition({-15, 0, 15});
    RunFrames(w, 45);
    // The zombie was heading toward +x and is still to the right of x = -15, so its velocity turns
    // to -x only if a new path was planned.
    EXPECT_GT(glm::dot(follower->velocity(), glm::vec3(-1, 0, 0)), 0.0f)
        << "turned toward where the target went";
}

TEST(NavComponents, AgentsReachTheirGoalsWithoutWalkingThroughEachOther) {
    TempCacheDir cache;
    NavBuildInput corridor = Floor();
    corridor.AddBox({0, 1, 4}, {20, 1, 0.5f}); // 7 m wide between the walls
    corridor.AddBox({0, 1, -4}, {20, 1, 0.5f});
    LevelSource source(corridor);
    World w;
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 4; ++i) {
        GameObject& z = w.CreateObject("zombie");
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        // Gives two head-on pairs: i = 0 and 1 start at x = -8 and 8 on the lane z = -0.6, i = 2
        // and 3 likewise on z = 0.6. Each agent's goal is the start of its opposite.
        z.transform.SetPosition({side * 8, 0, (i / 2) * 1.2f - 0.6f});
        auto* a = z.AddComponent<NavMeshAgent>();
        a->radius = 0.4f;
        a->speed = 3;
        a->SetDestination({-side * 8, 0, (i / 2) * 1.2f - 0.6f});
        agents.push_back(a);
    }
    float closest = 1e9f;
    for (int f = 0; f < 60 * 12; ++f) {
        w.RunFrame(1.0 / 60.0);
        for (size_t i = 0; i < agents.size(); ++i) {
            for (size_t j = i + 1; j < agents.size(); ++j) {
                closest = std::min(closest, FlatDistance(agents[i]->transform().position(),
                                                         agents[j]->transform().position()));
            }
        }
    }
    // Two radii of 0.4 touch at 0.8 m between centres; the bound tolerates 0.2 m of squeezing.
    EXPECT_GT(closest, 0.6f) << "agents of radius 0.4 overlapped";
    for (auto* a : agents) {
        EXPECT_TRUE(a->isOnNavMesh());
        EXPECT_LT(FlatDistance(a->transform().position(), a->destination()), 0.8f);
    }
    // Writing the transform warps the agent; stopping holds it.
    NavMeshAgent* a = agents[0];
    a->transform().SetPosition({0, 0, 0});
    // The goal is set before Stop, so the agent has somewhere to go and it is the stop that holds
    // it.
    a->SetDestination({-8, 0, 0});
    a->Stop();
    RunFrames(w, 30);
    EXPECT_LT(FlatDistance(a->transform().position(), {0, 0, 0}), 0.7f);
    a->Resume();
    RunFrames(w, 60 * 5);
    // Agents 1 and 3 finished near (-8, -0.6) and (-8, 0.6), on either side of this goal, hence
    // the wide tolerance.
    EXPECT_LT(FlatDistance(a->transform().position(), {-8, 0, 0}), 0.8f);
    glm::vec3 snapped;
    EXPECT_TRUE(NavMeshAgent::SamplePosition(w, {3, 2, 0}, 3, snapped));
    // The floor is 2 m below, beyond the reach of 1, and z = 10 is well away from the corridor
    // walls.
    EXPECT_FALSE(NavMeshAgent::SamplePosition(w, {3, 2, 10}, 1, snapped));
}

} // namespace
} // namespace dz
