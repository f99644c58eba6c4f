// The animation and navigation components as a scene file sets them up.
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace dz {
namespace {

// The physics settings must be made before the first automatic physics system so that they are
// destroyed after it at exit (the system unregisters itself from them).
const glm::vec3 kGravityAtStart = PhysicsSystem::Gravity();

// Objects refer to each other by name: the zombie's target field holds "Player", which the test
// reads back as a pointer to that object. The ground box is 1 high and centred at y = -0.5, so its
// top lies at y = 0. The zombie starts 16 m from the Player on both x and z, a straight line of
// about 22.6 m.
const char* kScene = R"({
  "name": "anim-nav",
  "objects": [
    {"name": "navigation", "components": [{"type": "NavMeshSettings", "fields": {"agentRadius": 0.4, "cellSize": 0.25}}]},
    {"name": "ground", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "fields": {"size": [30, 1, 30]}}]},
    {"name": "Player", "tag": "Player", "transform": {"position": [8, 0, 8]}},
    {"name": "door", "components": [{"type": "Animator", "fields": {"controller": "door"}}],
     "children": [{"name": "hinge"}]},
    {"name": "gate", "components": [{"type": "Animation", "fields": {"clips": ["door_open_forward"], "playAutomatically": true}}],
     "children": [{"name": "hinge"}]},
    {"name": "zombie", "transform": {"position": [-8, 1.1, -8]},
     "components": [{"type": "CharacterMover"},
                    {"type": "PathFollower", "fields": {"target": "Player", "speed": 5, "repathRate": 0.25}}]}
  ]
})";

TEST(AnimationSceneData, SceneFileSetsUpPlayersAnimatorsAndNavigation) {
    // The process id keeps test processes that run at the same time in separate directories, so
    // the clean-up at the end of one cannot delete the files of another.
    const auto cache =
        std::filesystem::temp_directory_path() / ("dz-scene-navcache-" + std::to_string(::getpid()));
    ::setenv("DROPZONE_CACHE_DIR", cache.c_str(), 1);
    // Declared outside the world's block, so errors logged while the world is being destroyed also
    // count against the zero expected below.
    LogCapture log;
    {
        // The world lives in its own block so that it is gone before the variable is unset and the
        // directory is deleted.
        World w;
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText(w, kScene, "anim-nav", error)) << error;
        auto gate = w.FindByName("gate")->GetComponent<Animation>();
        ASSERT_TRUE(gate);
        EXPECT_EQ(gate->GetClipCount(), 1);
        auto door = w.FindByName("door")->GetComponent<Animator>();
        ASSERT_TRUE(door);
        ASSERT_NE(door->Machine().Controller(), nullptr);
        auto follower = w.FindByName("zombie")->GetComponent<PathFollower>();
        ASSERT_TRUE(follower);
        ASSERT_TRUE(follower->target);
        EXPECT_EQ(follower->target->name, "Player");
        // Six seconds of frames. At speed 5 the zombie needs about 22.6 / 5 = 4.5 s for the
        // straight line, which leaves some 1.5 s for speeding up, turning and path requests.
        for (int i = 0; i < 60 * 6; ++i) {
            w.RunFrame(1.0 / 60.0);
        }
        EXPECT_FALSE(gate->IsPlaying()) << "the once clip played on first activation and ended";
        // Checked after play has ended, so this also requires the hinge to keep the clip's last
        // pose instead of going back to its start.
        EXPECT_NEAR(w.FindByName("gate")->FindChild("hinge")->transform.localEulerAngles().y, 90.0f, 0.5f);
        // The test sets no parameter on the door's controller, so this is the state it is in when
        // left alone.
        EXPECT_TRUE(door->GetCurrentAnimatorStateInfo(0).IsTag("0"));
        EXPECT_TRUE(follower->reachedEndOfPath());
        const glm::vec3 z = w.FindByName("zombie")->transform.position();
        // Height is left out on purpose: the zombie's origin starts at y = 1.1 and the Player's at
        // 0, so that difference alone would exceed the 0.5 m limit.
        EXPECT_LT(glm::length(glm::vec2(z.x - 8, z.z - 8)), 0.5f);
        EXPECT_NE(w.GetSystem<NavigationSystem>()->Mesh(), nullptr);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    ::unsetenv("DROPZONE_CACHE_DIR");
    // The error_code overload puts a failed delete into ec instead of throwing, so a leftover
    // directory does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
}

TEST(AnimationSceneData, RootMotionOfAnObjectWithACharacterMoverCollides) {
    // Keys are [time, x, y, z], and the empty path is the animated object itself: it moves 2 m
    // along z in each 1 s loop. The controller further down names this clip, so the clip goes into
    // the library first.
    ClipLibrary::Instance().Add(ClipFromJson(nlohmann::json::parse(R"({"name": "march", "wrapMode": "loop",
            "tracks": [{"path": "", "position": [[0, 0, 0, 0], [1, 0, 0, 2]]}]})"),
                                             "march"));
    World w;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText(w, R"({"name": "march", "objects": [
        {"name": "ground", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "BoxCollider", "fields": {"size": [30, 1, 30]}}]},
        {"name": "wall", "transform": {"position": [0, 1, 3]},
         "components": [{"type": "BoxCollider", "fields": {"size": [10, 2, 1]}}]},
        {"name": "soldier", "transform": {"position": [0, 1.05, 0]},
         "components": [{"type": "CharacterMover"}, {"type": "Animator", "fields": {"applyRootMotion": true}}]}]})",
                                           "march", error))
        << error;
    auto animator = w.FindByName("soldier")->GetComponent<Animator>();
    animator->SetController(ControllerFromJson(
        nlohmann::json::parse(R"({"layers": [{"states": [{"name": "March", "clip": "march"}]}]})"),
        "march.json"));
    for (int i = 0; i < 120; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    // Two seconds at 2 m/s would carry it 4 m; the wall's face at z = 2.5 stops the capsule.
    const float z = w.FindByName("soldier")->transform.position().z;
    // The lower bound proves that the root motion moved the soldier at all. The upper bound lies
    // 0.45 m short of the wall's face, the room taken by the capsule's own thickness.
    EXPECT_GT(z, 1.5f);
    EXPECT_LT(z, 2.05f);
}

} // namespace
} // namespace dz
