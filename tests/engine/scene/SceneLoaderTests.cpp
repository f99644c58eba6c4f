/*
 * Feeds JSON scene text to the scene loader and checks the world it builds. A probe component with
 * a field of each kind under test shows how values, enums, paths and template names arrive in C++
 * members. Every test gets a fresh world with the loader installed, while the template folder is
 * added once for the whole suite. The tests cover plain objects, nested templates with overrides,
 * refused input and the deferred load of a listed scene.
 */
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dz {
namespace {

enum class Mode { Idle = 0, Patrol = 1, Chase = 2 };
// Scene text names a mode by these strings: "Chase" arrives as Mode::Chase, while a name not
// listed here, such as "Dance", makes the load fail.
DZ_REGISTER_ENUM(Mode, {"Idle", 0}, {"Patrol", 1}, {"Chase", 2})

class Probe : public Component {
public:
    float health = 10;
    int count = 0;
    bool armed = false;
    std::string title;
    Mode mode = Mode::Idle;
    glm::vec3 offset{0};
    glm::quat turn{1, 0, 0, 0};
    Color tint;
    std::vector<int> list;
    Ref<GameObject> hand;
    Ref<GameObject> aim;
    Ref<Probe> buddy;
    AssetRef<Template> spawn;
    // Left out of Reflect, so scene text cannot set it; -1 means OnCreate has not run.
    float healthAtCreate = -1;

    // The strings given here are the keys that "fields" and template overrides may use. A key that
    // is not registered, such as "hp", fails the load with "no such field".
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("health", &Probe::health).Field("count", &Probe::count).Field("armed", &Probe::armed);
        t.Field("title", &Probe::title).Field("mode", &Probe::mode).Field("offset", &Probe::offset);
        t.Field("turn", &Probe::turn).Field("tint", &Probe::tint).Field("list", &Probe::list);
        t.Field("hand", &Probe::hand).Field("aim", &Probe::aim).Field("buddy", &Probe::buddy);
        t.Field("spawn", &Probe::spawn);
    }
    // Copies health at the moment of creation: 75.5 here proves the scene's value was already in
    // place, where the default 10 would mean fields were set too late.
    void OnCreate() override { healthAtCreate = health; }
};
DZ_REGISTER_COMPONENT(Probe)

class SceneLoaderTest : public ::testing::Test {
protected:
    // The path is relative, so the tests have to run from the folder that contains "tests".
    static void SetUpTestSuite() { SceneLoader::AddTemplateFolder("tests/engine/scene/data/templates"); }
    void SetUp() override { SceneLoader::Install(world); }
    // Clears the last message first, so a failed load is judged by its own error alone.
    // "test.json" is only the name that errors report; no such file is read.
    bool Load(const std::string& text) {
        error.clear();
        return SceneLoader::LoadSceneText(world, text, "test.json", error);
    }
    World world;
    std::string error;
};

TEST_F(SceneLoaderTest, BuildsObjectsFieldsAndForwardReferencesBeforeAnythingRuns) {
    ASSERT_TRUE(Load(R"({"objects": [
      {"name": "Player", "tag": "Player", "layer": "Ignore Raycast",
       "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
       "components": [{"type": "Probe", "fields": {
          "health": 75.5, "count": 3, "armed": true, "title": "hero", "mode": "Chase",
          "offset": [0, 1, 0], "turn": [0, 180, 0], "tint": [1, 0, 0, 0.5], "list": [1, 2, 3],
          "hand": "Player/Pivot/Camera", "buddy": "Enemy", "spawn": "TestSoldier"}}],
       "children": [{"name": "Pivot", "active": false, "children": [{"name": "Camera"}]}]},
      {"name": "Enemy", "components": [{"type": "Probe", "enabled": false}]}
    ]})"))
        << error;
    GameObject* player = world.FindByPath("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tag, "Player");
    EXPECT_EQ(player->layer(), 2);
    // A yaw of 90 degrees turns forward from +z to +x, so its x is close to 1.
    EXPECT_NEAR(player->transform.forward().x, 1, 1e-5);
    auto p = player->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p->healthAtCreate, 75.5f) << "fields are set before creation calls";
    EXPECT_EQ(p->mode, Mode::Chase);
    EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(p->tint.a, 0.5f);
    // The path runs through Pivot, which is inactive, so an inactive parent must not stop a
    // reference from resolving.
    EXPECT_EQ(p->hand.Get(), world.FindByPath("Player/Pivot/Camera"));
    GameObject* enemy = world.FindByPath("Enemy");
    // Enemy stands after Player in the text, so this can only resolve once the later object exists
    // too. The path names an object, yet the field receives that object's Probe.
    EXPECT_EQ(p->buddy.Get(), enemy->GetComponent<Probe>().Get()) << "a forward reference";
    EXPECT_FALSE(enemy->GetComponent<Probe>()->enabled());
    ASSERT_TRUE(p->spawn);
    EXPECT_FALSE(world.FindByPath("Player/Pivot")->activeSelf());
}

TEST_F(SceneLoaderTest, TemplatesNestWithOverridesAndEachInstanceOwnsItsReferences) {
    ASSERT_TRUE(Load(R"({"objects": [
      {"template": "TestSquad", "name": "Alpha", "transform": {"position": [10, 0, 0]},
       "overrides": {"Leader/Arm/Hand": {"Probe": {"health": 7}}}},
      {"template": "TestSoldier", "name": "Lone"}
    ]})"))
        << error;
    GameObject* leader = world.FindByPath("Alpha/Leader");
    GameObject* second = world.FindByPath("Alpha/Soldier");
    GameObject* lone = world.FindByPath("Lone");
    ASSERT_TRUE(leader && second && lone);
    EXPECT_FLOAT_EQ(leader->GetComponent<Probe>()->health, 150);
    EXPECT_FLOAT_EQ(second->GetComponent<Probe>()->health, 100);
    // The override reaches two templates deep and changes Alpha's leader only: its hand reads 7,
    // while the hand of the separate TestSoldier keeps 5.
    EXPECT_FLOAT_EQ(world.FindByPath("Alpha/Leader/Arm/Hand")->GetComponent<Probe>()->health, 7);
    EXPECT_FLOAT_EQ(world.FindByPath("Lone/Arm/Hand")->GetComponent<Probe>()->health, 5);
    // References inside each copy point into that copy.
    EXPECT_EQ(leader->GetComponent<Probe>()->hand.Get(), world.FindByPath("Alpha/Leader/Arm/Hand"));
    EXPECT_EQ(lone->GetComponent<Probe>()->aim.Get(), world.FindByPath("Lone/Arm/Hand"));
    // Only Alpha and Lone are roots, as template children hang below their instance. Counted
    // before the clone below is added to the world.
    EXPECT_EQ(world.Roots().size(), 2u);
    // And the template itself clones at run time.
    std::string e;
    GameObject* spawned =
        world.Instantiate(SceneLoader::LoadTemplate("TestSoldier", e), {0, 0, 5}, {1, 0, 0, 0});
    ASSERT_NE(spawned, nullptr) << e;
    EXPECT_EQ(spawned->GetComponent<Probe>()->hand.Get(), spawned->FindDescendant("Arm/Hand"));
}

TEST_F(SceneLoaderTest, BadDataFailsCleanlyWithAnErrorNamingFileObjectComponentAndField) {
    struct Case {
        const char* scene;
        std::vector<const char*> mustMention;
    };
    // Each case pairs a faulty scene with text its error must contain. Nested objects are named by
    // their whole path, as in 'A/B', and a template cycle is spelled out as the chain that closes
    // it.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", {"test.json", "A", "Nope"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"hp": 1}}]}]})",
         {"test.json", "'A'", "'Probe'", "'hp'", "no such field"}},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe",
            "fields": {"health": "lots"}}]}]}]})",
         {"'A/B'", "'Probe'", "'health'", "expected a number"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"hand": "Ghost/Arm"}}]}]})",
         {"'hand'", "Ghost/Arm"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"mode": "Dance"}}]}]})",
         {"'mode'", "Dance"}},
        {R"({"objects": [{"template": "TestLoopA"}]})",
         {"template cycle", "TestLoopA -> TestLoopB -> TestLoopA"}},
        {R"({"objects": [{"template": "NoSuchTemplate"}]})", {"NoSuchTemplate"}},
        {R"({"objects": [{"components": []}]})", {"needs a 'name'"}},
        {R"({"objects": [{"name": "A", "colour": 1}]})", {"unknown key 'colour'"}},
        {R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})", {"'A'", "position"}},
        {R"({"objects": [{"name": "A", "layer": 77}]})", {"'layer'"}},
        {R"({"objects": [{"name": "A"}, )", {"test.json:1:", "unexpected end of input"}},
        {R"([1, 2, 3])", {"'objects'"}},
    };
    LogCapture quiet;
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.scene)) << c.scene;
        for (const char* m : c.mustMention)
            EXPECT_NE(error.find(m), std::string::npos) << "error '" << error << "' should mention " << m;
        // All cases share one world, so a failed load must also take back the objects it had
        // already made, or they would show up in the next case.
        EXPECT_TRUE(world.Roots().empty()) << "nothing half-built is left: " << c.scene;
    }
}

TEST_F(SceneLoaderTest, TheSceneListLoadsByIndexAtTheEndOfTheFrame) {
    // The engine's own test scene, wherever the game's list puts it (its first scenes are game levels).
    const int index = world.SceneIndexOf("default");
    // A negative index means the scene is not in the list; stopping here keeps it from reaching
    // LoadScene.
    ASSERT_GE(index, 0);
    // Only requests the scene: the world stays empty until RunFrame carries the load out, so code
    // running within a frame does not lose its objects halfway through.
    world.LoadScene(index);
    EXPECT_TRUE(world.Roots().empty());
    world.RunFrame(0.016);
    EXPECT_NE(world.FindByPath("Ground"), nullptr);
    EXPECT_EQ(world.ActiveSceneIndex(), index);
}

} // namespace
} // namespace dz
