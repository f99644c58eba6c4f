/*
 * Bakes navigation meshes from physics components in a World, where box colliders or a terrain
 * take the place of hand-made triangles. The colliders are created first and the NavMeshSettings
 * component last, then the mesh is fetched from the NavigationSystem and queried. One test goes
 * further and lets a PathFollower drive a CharacterMover through the same level that the collider
 * test checks.
 */
#include "NavTestLevels.h"

#include "engine/core/World.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"
#include "engine/nav/PathWalker.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"

namespace dz {
namespace {

// The physics settings must be made before the first automatic physics system so that they are
// destroyed after it at exit (the system unregisters itself from them).
const glm::vec3 kGravityAtStart = PhysicsSystem::Gravity();

using namespace navtest;

// Here size is the full extent, unlike the half extents of NavBuildInput's AddBox. The collider is
// returned so that the caller can turn it into a trigger or add a body to its object.
BoxCollider* AddBox(World& w, const char* name, const glm::vec3& pos, const glm::vec3& size) {
    GameObject& o = w.CreateObject(name);
    o.transform.SetPosition(pos);
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    return box;
}

// Ground, a wall across x = 0 (|z| < 15), a loose crate with a body and a trigger volume: only
// the ground and the wall are level geometry.
void BuildLevel(World& w) {
    // The top is at -0.5 + 0.5 = 0, so the ground and the wall match the shared FloorWithWall
    // level.
    AddBox(w, "ground", {0, -0.5f, 0}, {40, 1, 40});
    AddBox(w, "wall", {0, 1, 0}, {1, 2, 30});
    // 3 m square with its top at y = 1: wide enough to show up as ground if its body did not
    // exclude it.
    BoxCollider* crate = AddBox(w, "crate", {6, 0.5f, 6}, {3, 1, 3});
    crate->gameObject().AddComponent<Rigidbody>();
    AddBox(w, "alarm zone", {-6, 1, 6}, {4, 2, 4})->SetTrigger(true);
    // Added last, so that the colliders, the body and the trigger flag are in place for the bake.
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
}

TEST(NavPhysics, StaticCollidersAreTheLevelAndBodiesOrTriggersAreNot) {
    TempCacheDir cache;
    World w;
    BuildLevel(w);
    NavMesh* mesh = w.GetSystem<NavigationSystem>()->Mesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<glm::vec3> path;
    ASSERT_EQ(mesh->FindPath({-5, 0, 0}, {5, 0, 0}, path), NavPathStatus::Ok);
    EXPECT_GE(path.size(), 3u) << "the wall is in the mesh";
    glm::vec3 hit;
    // The crate's top would be only 0.2 m below this point and the ground is 1.2 m below. Both are
    // within the reach of 1.5, so a low hit shows that the crate was left out.
    ASSERT_TRUE(mesh->SamplePosition({6, 1.2f, 6}, 1.5f, hit));
    EXPECT_LT(hit.y, 0.3f) << "the crate's top is no ground: it has a body";
    // The zone covers x from -8 to -4 and z from 4 to 8. Had it cut a hole, the nearest ground
    // would be about 2 m away, beyond the reach of 0.5.
    ASSERT_TRUE(mesh->SamplePosition({-6, 0, 6}, 0.5f, hit)) << "a trigger volume does not cut the mesh";
}

TEST(NavPhysics, TerrainHeightfieldIsWalkableGroundAtItsHeight) {
    TempCacheDir cache;
    World w;
    GameObject& land = w.CreateObject("terrain");
    // The position is the terrain's corner, so a size of 40 spans -20 to 20 on both axes.
    land.transform.SetPosition({-20, 0, -20});
    auto* terrain = land.AddComponent<Terrain>();
    terrain->size = {40, 10, 40};
    std::vector<float> grid(33 * 33);
    for (int r = 0; r < 33; ++r) {
        for (int c = 0; c < 33; ++c) {
            // Height depends on the column alone: column 0 gives 0 m, column 16 gives 2 m at x =
            // 0, and column 32 gives 4 m.
            grid[static_cast<size_t>(r * 33 + c)] =
                4.0f * static_cast<float>(c) / 32.0f; // a 4 m rise along x
        }
    }
    // Must match the grid's side, as the heights are a flat list of 33 * 33 values.
    terrain->heightmapResolution = 33;
    terrain->heights = grid;
    // One tree of radius 1 and height 5 at the terrain's middle ((0, 0) in the world).
    terrain->treePrototypes = {1.0f, 5.0f};
    terrain->treeData = {0, 0.5f, 0, 0.5f, 1, 1};
    terrain->Apply();
    land.AddComponent<TerrainCollider>();
    w.CreateObject("navigation").AddComponent<NavMeshSettings>();
    NavMesh* mesh = w.GetSystem<NavigationSystem>()->Mesh();
    ASSERT_NE(mesh, nullptr) << w.GetSystem<NavigationSystem>()->LastError();
    glm::vec3 under;
    // Passes when nothing is found or when the nearest ground is at least 0.8 m from the trunk's
    // axis. The query is at y = 2, the slope's height at x = 0.
    EXPECT_FALSE(mesh->SamplePosition({0, 2, 0}, 0.8f, under) && FlatDistance(under, {0, 0, 0}) < 0.8f)
        << "the tree's trunk is no ground";
    for (float x : {-10.0f, 10.0f}) {
        glm::vec3 hit;
        // The slope is 1 m high at x = -10 and 3 m at x = 10, so from y = 5 the ground is 4 m and
        // 2 m below, within the reach of 6.
        ASSERT_TRUE(mesh->SamplePosition({x, 5, 0}, 6, hit));
        EXPECT_NEAR(hit.y, terrain->SampleHeight({x, 0, 0}), 0.35f) << "at x = " << x;
    }
    std::vector<glm::vec3> path;
    // The heights follow the slope: 4 * 5 / 40 = 0.5 at x = -15 and 4 * 35 / 40 = 3.5 at x = 15.
    EXPECT_EQ(mesh->FindPath({-15, 0.5f, -15}, {15, 3.5f, 15}, path), NavPathStatus::Ok);
}

TEST(NavPhysics, FollowerWalksItsCharacterMoverToAMovingTarget) {
    TempCacheDir cache;
    World w;
    BuildLevel(w);
    GameObject& player = w.CreateObject("player");
    player.transform.SetPosition({10, 0, -10});
    GameObject& zombie = w.CreateObject("zombie");
    // Starts 0.1 m above the height at which the mover comes to rest, so it settles onto the
    // ground.
    zombie.transform.SetPosition({-10, 1.1f, 0});
    auto* mover = zombie.AddComponent<CharacterMover>();
    auto* follower = zombie.AddComponent<PathFollower>();
    follower->target = Ref<GameObject>(&player);
    follower->speed = 4;
    float topSpeed = 0;
    bool caught = false;
    for (int frame = 0; frame < 60 * 15 && !caught; ++frame) {
        player.transform.SetPosition(player.transform.position() + glm::vec3(0, 0, 0.5f / 60.0f));
        w.RunFrame(1.0 / 60.0);
        const glm::vec3 p = zombie.transform.position();
        // Half the wall's thickness plus another 0.5 m, so alongside the wall the centre must keep
        // its distance from the face and not merely stay out of it.
        EXPECT_FALSE(std::abs(p.x) < 0.5f + 0.5f && std::abs(p.z) < 15.0f)
            << "inside the wall at frame " << frame;
        // The vertical part is left out, since settling onto the ground would add to the speed.
        topSpeed = std::max(topSpeed, glm::length(glm::vec2(mover->velocity().x, mover->velocity().z)));
        caught = FlatDistance(p, player.transform.position()) < 0.6f;
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(mover->isGrounded());
    EXPECT_NEAR(topSpeed, 4.0f, 0.2f) << "the mover's own velocity reports the walk";
    // The transform is the body's middle, not its feet: at rest it stands about 1 m above the
    // ground at y = 0.
    EXPECT_NEAR(zombie.transform.position().y, 1.0f, 0.15f);
}

} // namespace
} // namespace dz
