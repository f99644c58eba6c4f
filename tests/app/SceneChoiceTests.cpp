// Start-up choices: which scene a --scene argument means, and the notice of a scene that has
// nothing to look through.
#include "app/SceneChoice.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UIText.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(SceneChoice, NamesFilesAndTheStartSceneAreScenesAnythingElseListsThem) {
    struct Case {
        const char* requested;
        const char* scene; // empty: an error that lists the scenes
    };
    const Case cases[] = {
        {"", "data/scenes/menu.json"},                              // "start" of data/scenes.json
        {"training", "training"},                                   // a name of the list
        {"data/scenes/showcase.json", "data/scenes/showcase.json"}, // a file of the list
        {"tests/app/data/moving_crate.json", "tests/app/data/moving_crate.json"}, // a file elsewhere
        {"nosuch", ""},
        {"data/scenes/nosuch.json", ""},
        {"Training", ""}, // names are exact, as World::LoadScene compares them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        SceneChoice choice = ChooseScene(c.requested);
        EXPECT_EQ(choice.scene, c.scene);
        if (*c.scene) {
            EXPECT_EQ(choice.error, "");
            continue;
        }
        EXPECT_NE(choice.error.find("no scene named '" + std::string(c.requested) + "'"), std::string::npos)
            << choice.error;
        EXPECT_NE(choice.error.find("default, "), std::string::npos) << choice.error;
        EXPECT_NE(choice.error.find("training"), std::string::npos) << choice.error;
    }
}

TEST(SceneChoice, ASceneWithoutACameraShowsWhyTheWindowIsEmpty) {
    World world;
    world.CreateObject("Ground");
    ASSERT_TRUE(ShowNoCameraNotice(world, "default"));
    GameObject* message = world.FindByPath("NoCameraNotice/Message");
    ASSERT_NE(message, nullptr);
    Ref<UIText> text = message->GetComponent<UIText>();
    ASSERT_TRUE(text);
    EXPECT_NE(text->text.find("'default' has no camera"), std::string::npos) << text->text;

    World withCamera;
    withCamera.CreateObject("Eye").AddComponent<Camera>();
    EXPECT_FALSE(ShowNoCameraNotice(withCamera, "training"));
    EXPECT_EQ(withCamera.FindByPath("NoCameraNotice"), nullptr);
}

} // namespace
} // namespace dz
