// The listener follows the render module's cameras: the main camera, else the deepest one.
#include "engine/audio/camera/CameraListener.h"
#include "engine/render/RenderComponents.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(CameraListener, FollowsTheMainCameraElseTheHighestDepthCamera) {
    AudioEngineOptions o;
    o.output = AudioEngineOptions::Output::Silent;
    AudioEngine engine(o);
    AudioSystem system(engine);
    ListenOnMainCamera(system);
    World world;
    world.AddSystem(&system);
    EXPECT_EQ(MainCameraListener(world), nullptr);

    auto camera = [&](const char* name, const char* tag, float depth, glm::vec3 at) -> GameObject& {
        GameObject& o = world.CreateObject(name);
        o.tag = tag;
        o.transform.SetPosition(at);
        o.AddComponent<Camera>()->depth = depth;
        return o;
    };
    GameObject& weapon = camera("WeaponCamera", "Untagged", 5, {1, 0, 0});
    GameObject& player = camera("PlayerCamera", "MainCamera", 0, {2, 0, 0});
    camera("Minimap", "Untagged", 2, {3, 0, 0});

    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(2, 0, 0)); // tagged beats deeper
    player.SetActive(false);                                  // the player climbs into a vehicle
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(1, 0, 0)); // the deepest enabled camera
    weapon.GetComponent<Camera>()->SetEnabled(false);
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(3, 0, 0));
    player.SetActive(true);
    world.RunFrame(0.01);
    EXPECT_EQ(engine.ListenerPosition(), glm::vec3(2, 0, 0));
}

} // namespace
} // namespace dz
