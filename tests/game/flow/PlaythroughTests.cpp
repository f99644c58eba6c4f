// The mission test level played by input alone (the runner's scripted input at a fixed frame time,
// so a run is the same every time): the player's rifle kills the level's soldiers, and the whole
// level is won: into the car, out again, two soldiers shot, into the helicopter, the completed
// panel and the store's unlock. (Each test runs in a process of its own under ctest, as the game
// does: a second engine in one process does not hear the soldiers' deaths.)

#include "app/EngineSetup.h"
#include "engine/store/StoreSystem.h"
#include "tests/game/flow/PlayBot.h"

#include <gtest/gtest.h>

namespace dz::test {
namespace {

struct ScriptedControls : Controls {
    EngineRuntime runtime{EngineOptions{true, nullptr}};
    ScriptedInput& input = runtime.Input().Script();
    int frames = 0;

    World& GetWorld() override { return runtime.GetWorld(); }
    void Look(float x, float y) override {
        input.SetAxis("Mouse X", x);
        input.SetAxis("Mouse Y", y);
    }
    void Hold(const std::string& key, bool held) override {
        if (held)
            input.Hold(key);
        else
            input.Release(key);
    }
    void Frame() override {
        runtime.GetWorld().RunFrame(1.0 / 60.0);
        ++frames;
        Look(0.0f, 0.0f); // a mouse moves only while it is moved
    }
};

struct TestLevel : ::testing::Test {
    ScriptedControls controls;
    PlayBot bot{controls};
    World& world = controls.GetWorld();

    void SetUp() override {
        ASSERT_TRUE(controls.runtime.Ready());
        EngineStore().OpenTemporary();
        ASSERT_TRUE(world.LoadSceneNow("data/scenes/mission-test.json"));
        bot.Frames(60); // the level places its soldiers
    }
    SoldierHealth& Soldier(const char* name) {
        GameObject* o = world.FindByPath(std::string("Enemies/") + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<SoldierHealth>();
    }
    LevelManager& Level() { return *LevelManager::m_instance; }
};

TEST_F(TestLevel, ThePlayersRifleKillsTheSoldiers) {
    for (const char* name : {"Soldier1", "Soldier2", "Soldier3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(bot.ShootDead(Soldier(name), 60 * 20)) << "still alive after 20 s of shooting";
    }
    EXPECT_EQ(Level().m_EnemiesKilled, 3);
    EXPECT_EQ(Level().KillsStillNeeded(), 0);
    GameObject* player = bot.Player();
    ASSERT_NE(player, nullptr) << "the player survived";
}

TEST_F(TestLevel, IsWonByInput) {
    // The car: walk to its right side, face it, look down at it, E.
    ASSERT_TRUE(bot.WalkTo({-1.6f, -8.0f}, 0.4f, 60 * 10));
    for (int i = 0; i < 120 && bot.TurnToward(-90.0f, -20.0f) > 1.0f; ++i) {
    }
    ASSERT_TRUE(bot.UseWhatIsAhead(120)) << "no use prompt at the car";
    UseVehicleNew2& car = *world.FindByName("Car")->GetComponent<UseVehicleNew2>();
    EXPECT_TRUE(car.inCar);
    EXPECT_TRUE(Level().CurrentLevel()->GetinCar);
    bot.Frames(40);
    controls.Hold("E", true); // held past the entry: out again
    bot.Frames(20);
    controls.Hold("E", false);
    bot.Frames(10);
    ASSERT_FALSE(car.inCar);
    // Two soldiers.
    EXPECT_TRUE(bot.ShootDead(Soldier("Soldier2"), 60 * 20));
    EXPECT_TRUE(bot.ShootDead(Soldier("Soldier1"), 60 * 20));
    EXPECT_EQ(Level().KillsStillNeeded(), 0);
    // The helicopter: walk to its left side, face it, look down at it, E.
    ASSERT_TRUE(bot.WalkTo({11.0f, 8.7f}, 0.4f, 60 * 20));
    for (int i = 0; i < 120 && bot.TurnToward(90.0f, -10.0f) > 1.0f; ++i) {
    }
    ASSERT_TRUE(bot.UseWhatIsAhead(120)) << "no use prompt at the helicopter";
    // The chain is met: a second, the fade, the completed panel, the store.
    for (int i = 0; i < 60 * 10 && LevelManager::m_CurrentPanel != 2; ++i)
        bot.Frames(1);
    EXPECT_EQ(LevelManager::m_CurrentPanel, 2) << "the completed panel";
    EXPECT_TRUE(Level().m_Completed);
    EXPECT_EQ(EngineStore().GetInt("LevelUnlocked"), 1);
    std::printf("won in %.1f s of play\n", controls.frames / 60.0);
}

} // namespace
} // namespace dz::test
