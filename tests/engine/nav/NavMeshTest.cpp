/*
 * Checks the bake, path queries, the bake cache and PathWalker without a World. Levels are baked
 * to bytes, loaded into a NavMesh and queried for paths or nearby points. The cache tests call
 * BakeOrLoadCached repeatedly on the same folder and compare the bytes and the fromCache flag,
 * changing the input or the stored file in between. The PathWalker tests hand it waypoints, and
 * one of them moves a point by the velocity it returns, planning again as the target moves.
 */
#include "NavTestLevels.h"

#include "engine/core/Log.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/PathWalker.h"

#include <fstream>
#include <unistd.h>

namespace dz {
namespace {

using namespace navtest;

// True when the flat segment a-b crosses the wall's footprint (x in [-0.5, 0.5], |z| <= 15).
bool CrossesWall(const glm::vec3& a, const glm::vec3& b) {
    // Tests 101 points, both ends included; on a 20 m segment they are 0.2 m apart, well below the
    // wall's thickness of 1 m.
    for (int i = 0; i <= 100; ++i) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / 100.0f);
        if (std::abs(p.x) < 0.5f && std::abs(p.z) < 15.0f) {
            return true;
        }
    }
    return false;
}

TEST(NavMesh, PathGoesAroundAnObstacleWithStraightenedWaypoints) {
    // Both ways of partitioning the surface must give a path within the same bounds.
    for (bool monotone : {false, true}) {
        SCOPED_TRACE(monotone ? "monotone partition" : "watershed partition");
        NavBuildSettings settings;
        settings.monotone = monotone;
        NavMesh mesh;
        ASSERT_TRUE(Bake(FloorWithWall(), mesh, settings));
        std::vector<glm::vec3> path;
        const glm::vec3 start(-5, 0, 0), end(5, 0, 0);
        ASSERT_EQ(mesh.FindPath(start, end, path), NavPathStatus::Ok);
        // Start, at least one corner and end: two points would mean a straight line through the
        // wall.
        ASSERT_GE(path.size(), 3u);
        EXPECT_LT(glm::length(path.front() - start), 0.3f);
        EXPECT_LT(glm::length(path.back() - end), 0.3f);
        float length = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            EXPECT_FALSE(CrossesWall(path[i - 1], path[i])) << "segment " << i;
            length += glm::length(path[i] - path[i - 1]);
        }
        // Around one end of the wall: at least 2 × sqrt(5² + 15²), and the corridor is straightened
        // (a few corner points, not one per polygon).
        EXPECT_GT(length, 31.0f);
        // The lower bound sits just under 2 * sqrt(25 + 225) = 31.6 m, since the ends may be
        // snapped a little. The upper one allows for the clearance at the corners but not for a
        // zigzag.
        EXPECT_LT(length, 36.0f);
        EXPECT_LE(path.size(), 5u);
        // Corners keep the agent's radius from the wall.
        for (const auto& p : path) {
            // The wall ends at |x| = 0.5 and |z| = 15, so clearing it by 0.4 m in either direction
            // is enough.
            EXPECT_TRUE(std::abs(p.x) >= 0.9f || std::abs(p.z) >= 15.4f) << p.x << "," << p.z;
        }
    }
}

TEST(NavMesh, UnreachableOrOffMeshEndsAreReportedAndSnapping) {
    NavBuildInput in = Floor();
    in.AddBox({30, 4.5f, 0}, {5, 0.5f, 5}); // a platform 5 m up with no way onto it
    NavMesh mesh;
    ASSERT_TRUE(Bake(in, mesh));
    std::vector<glm::vec3> path;
    // Both ends are on the mesh but on pieces that do not connect, which is reported differently
    // from an end that is off it.
    EXPECT_EQ(mesh.FindPath({0, 0, 0}, {30, 5, 0}, path), NavPathStatus::Partial);
    EXPECT_EQ(mesh.FindPath({0, 0, 0}, {80, 0, 80}, path), NavPathStatus::EndOffMesh);
    // The same vector went through the Partial query just before, so a failed query must leave no
    // old points in it.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(mesh.FindPath({0, 40, 0}, {1, 0, 1}, path), NavPathStatus::StartOffMesh);
    // A NaN coordinate has to end as an ordinary status and not spoil the search.
    EXPECT_EQ(mesh.FindPath({0, 0, 0}, {NAN, 0, 0}, path), NavPathStatus::EndOffMesh);

    glm::vec3 hit;
    // The floor is 1.5 m below the point: a reach of 2 finds it, a reach of 1 does not.
    ASSERT_TRUE(mesh.SamplePosition({3, 1.5f, 3}, 2.0f, hit));
    EXPECT_NEAR(hit.y, 0.0f, 0.25f);
    EXPECT_FALSE(mesh.SamplePosition({3, 1.5f, 3}, 1.0f, hit));
    NavMesh empty;
    EXPECT_EQ(empty.FindPath({0, 0, 0}, {1, 0, 1}, path), NavPathStatus::NoMesh);
}

TEST(NavMesh, NoWalkableGroundIsAClearError) {
    NavBuildInput walls;
    walls.AddBox({0, 5, 0}, {0.05f, 5, 10}); // a thin wall: too narrow for the agent on top
    NavBuildInput nothing;
    NavBuildInput steep; // a 60-degree slope against a 45-degree limit
    // The rise is 17.3 m over 10 m, and atan(1.73) is 60 degrees.
    steep.AddTriangles({{0, 0, 0}, {0, 17.3f, 10}, {10, 17.3f, 10}, {10, 0, 0}}, {0, 1, 2, 0, 2, 3});
    for (const NavBuildInput* in : {&walls, &nothing, &steep}) {
        const NavBuildResult r = BuildNavMeshData(*in, {});
        EXPECT_TRUE(r.data.empty());
        EXPECT_NE(r.error.find("no walkable ground"), std::string::npos) << r.error;
    }
    NavBuildInput bad = Floor();
    // Three indices keep the list a whole number of triangles, so what is wrong is 999, far beyond
    // the vertices of a single box.
    bad.indices.push_back(999);
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    EXPECT_NE(BuildNavMeshData(bad, {}).error.find("index"), std::string::npos);
}

TEST(NavMesh, CacheSkipsTheSecondBakeAndNeverServesAStaleMesh) {
    TempCacheDir dir;
    EXPECT_EQ(CacheFolder(), dir.path.string());
    const NavBuildInput level = FloorWithWall();
    const NavBakeOutcome first = BakeOrLoadCached(level, {});
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_FALSE(first.fromCache);
    const NavBakeOutcome second = BakeOrLoadCached(level, {});
    EXPECT_TRUE(second.fromCache);
    // Compared byte for byte: a mesh from the cache must be the one that was baked.
    EXPECT_EQ(second.data, first.data);
    NavMesh mesh;
    ASSERT_TRUE(mesh.Load(second.data));
    std::vector<glm::vec3> path;
    EXPECT_EQ(mesh.FindPath({-5, 0, 0}, {5, 0, 0}, path), NavPathStatus::Ok);

    // An edited level or other agent settings bake anew.
    NavBuildInput edited = level;
    edited.AddBox({8, 1, 8}, {1, 1, 1});
    // The geometry is part of what identifies a cached bake, so one extra box is enough to miss.
    EXPECT_FALSE(BakeOrLoadCached(edited, {}).fromCache);
    NavBuildSettings wider;
    wider.agentRadius = 0.8f;
    const NavBakeOutcome w = BakeOrLoadCached(level, wider);
    EXPECT_FALSE(w.fromCache);
    EXPECT_NE(w.hash, first.hash);

    // A torn cache file is ignored and replaced.
    const auto file = dir.path / "navmesh";
    for (const auto& e : std::filesystem::directory_iterator(file)) {
        // 20 bytes is less than the 28 that the next test skips as the header, so not even that is
        // complete.
        std::filesystem::resize_file(e.path(), 20);
    }
    const NavBakeOutcome again = BakeOrLoadCached(level, {});
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(again.data, first.data);
    EXPECT_TRUE(BakeOrLoadCached(level, {}).fromCache);
}

// Altered tile bytes behind a good header once reached Detour, which trusts every offset in
// them. Now any changed byte fails the payload's checksum: the mesh is baked again, the file
// rewritten, and one line says so.
TEST(NavMesh, ADamagedCacheFileIsNeverHandedToDetour) {
    TempCacheDir dir;
    const NavBuildInput level = FloorWithWall();
    const NavBakeOutcome first = BakeOrLoadCached(level, {});
    ASSERT_TRUE(first.error.empty()) << first.error;
    // One bake into a fresh folder leaves one file, so the loop simply picks it up.
    std::filesystem::path file;
    for (const auto& e : std::filesystem::directory_iterator(dir.path / "navmesh"))
        file = e.path();
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also keeps the divisor in the offset calculation below well above zero.
    ASSERT_GT(good.size(), 28u + 64u);
    uint32_t x = 7;
    for (int trial = 0; trial < 60; ++trial) {
        std::string bad = good;
        // A fixed start value and unsigned arithmetic, which wraps at 2^32, give the same offsets
        // on each run, so a failing trial can be repeated.
        x = x * 1664525u + 1013904223u;
        const size_t width = trial % 2 ? 8 : 1; // one byte, or eight in a row
        // Keeps the change behind the header and inside the file. With 1000 bytes and a width of
        // 8, at runs from 28 to 991 and the last byte touched is at most 998.
        const size_t at = 28 + x % (good.size() - 28 - width);
        // The XOR values run from 0x5a to 0x61 and are never zero, so each chosen byte really
        // changes.
        for (size_t i = 0; i < width; ++i)
            bad[at + i] = static_cast<char>(bad[at + i] ^ (0x5a + i));
        // The temporary stream is closed at the end of the statement, so the damaged file is
        // complete before it is read. Each trial starts from the good bytes, so damage does not
        // pile up.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        // A new capture per trial, so the count of one warning belongs to this trial alone.
        LogCapture log;
        const NavBakeOutcome again = BakeOrLoadCached(level, {});
        EXPECT_FALSE(again.fromCache) << "bytes changed at " << at;
        EXPECT_EQ(again.data, first.data);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("is damaged"));
        EXPECT_TRUE(BakeOrLoadCached(level, {}).fromCache) << "the file was rewritten";
    }
    // The header's own fields: another input's hash, a size that disagrees, the old layout.
    std::vector<uint8_t> data;
    std::vector<uint8_t> bytes(good.begin(), good.end());
    EXPECT_EQ(ReadNavCacheBytes(bytes.data(), bytes.size(), first.hash, data), NavCacheRead::Ok);
    EXPECT_EQ(ReadNavCacheBytes(bytes.data(), bytes.size(), first.hash + 1, data), NavCacheRead::Damaged);
    EXPECT_EQ(ReadNavCacheBytes(bytes.data(), bytes.size() - 1, first.hash, data), NavCacheRead::Damaged);
    // The hash and size passed are the right ones again, so the refusal comes from the header byte
    // alone.
    bytes[3] = 'M';
    EXPECT_EQ(ReadNavCacheBytes(bytes.data(), bytes.size(), first.hash, data), NavCacheRead::Damaged);
    // The first read filled this vector; a damaged read must empty it, so that no caller goes on
    // with old data.
    EXPECT_TRUE(data.empty());
}

TEST(NavMesh, BadSettingsFallBackToDefaultsWithALogLine) {
    LogCapture log;
    NavBuildSettings s;
    s.cellSize = 0;
    s.agentHeight = NAN;
    s.agentSlope = 120;
    const NavBuildSettings fixed = SanitizeSettings(s, "scene level1");
    EXPECT_FLOAT_EQ(fixed.cellSize, NavBuildSettings{}.cellSize);
    EXPECT_FLOAT_EQ(fixed.agentHeight, NavBuildSettings{}.agentHeight);
    // Only the upper limit is checked, so this holds whether the slope is clamped or replaced by
    // the default.
    EXPECT_LE(fixed.agentSlope, 89.0f);
    EXPECT_TRUE(log.Contains("scene level1"));
    EXPECT_TRUE(log.Contains("cellSize"));
}

TEST(PathWalker, FollowerReachesATargetThatKeepsMoving) {
    NavMesh mesh;
    ASSERT_TRUE(Bake(FloorWithWall(), mesh));
    PathWalker walker;
    std::vector<glm::vec3> path;
    glm::vec3 pos(-10, 0, 0);
    glm::vec3 target(10, 0, -10);
    const float dt = 1.0f / 60.0f, speed = 5.0f;
    // A huge value makes the first frame plan at once, before the walker is asked to steer.
    float sinceReplan = 1e9f;
    int frame = 0;
    // A walker without a path must not count as arrived, or the loop would never start.
    for (; frame < 60 * 30 && !walker.ReachedEnd(); ++frame) {
        target.z += 0.5f * dt; // walks away at 0.5 m/s
        if ((sinceReplan += dt) >= 0.5f) {
            sinceReplan = 0;
            // In 30 s the target moves at most 15 m, from z = -10 to 5, so it stays on the floor
            // throughout.
            ASSERT_NE(mesh.FindPath(pos, target, path), NavPathStatus::EndOffMesh);
            walker.SetPath(path);
        }
        const glm::vec3 v = walker.Steer(pos, speed, dt);
        EXPECT_LE(glm::length(v), speed + 1e-3f);
        const glm::vec3 next = pos + v * dt;
        EXPECT_FALSE(std::abs(next.x) < 0.5f && std::abs(next.z) < 15.0f) << "walked into the wall";
        pos = next;
    }
    EXPECT_TRUE(walker.ReachedEnd());
    // 0.3 m for arriving, plus the 0.25 m the target can walk at 0.5 m/s in the half second
    // between plans.
    EXPECT_LT(FlatDistance(pos, target), 0.3f + 0.5f * 0.5f);
    EXPECT_LT(frame, 60 * 15);
    // At the end only the last leg is left, so the sum along the path shrinks to one straight
    // distance.
    EXPECT_NEAR(walker.RemainingDistance(pos), FlatDistance(pos, walker.Path().back()), 1e-4f);
}

TEST(PathWalker, RemainingDistanceSumsThePathAndSpeedZeroHolds) {
    PathWalker w;
    w.SetPath({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}});
    // Legs of 3 m and 4 m: 7 along the path, where the straight line would be 5.
    EXPECT_NEAR(w.RemainingDistance({0, 0, 0}), 7.0f, 1e-5f);
    EXPECT_EQ(w.Steer({0, 0, 0}, 0.0f, 0.1f), glm::vec3(0));
    const glm::vec3 v = w.Steer({0, 0, 0}, 2.0f, 0.1f);
    EXPECT_NEAR(v.x, 2.0f, 1e-5f);
    w.Steer({3, 0, 0.5f}, 2.0f, 0.1f); // near the corner: on to the last point
    // Near the last point the step never overshoots it.
    const glm::vec3 last = w.Steer({3, 0, 3.5f}, 10.0f, 0.1f);
    EXPECT_NEAR(glm::length(last) * 0.1f, 0.5f, 1e-4f);
    EXPECT_FALSE(w.ReachedEnd());
    // 0.05 m from the last point counts as arrived, while 0.5 m did not.
    w.Steer({3, 0, 3.95f}, 1.0f, 0.1f);
    EXPECT_TRUE(w.ReachedEnd());
}

} // namespace
} // namespace dz
