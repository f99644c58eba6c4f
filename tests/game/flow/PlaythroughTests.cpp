// The mission test level played by input alone (the runner's scripted input at a fixed frame time,
// so a run is the same every time): the player's rifle kills the level's soldiers, and the whole
// level is won: into the car, out again, two soldiers shot, into the helicopter, the completed
// panel and the store's unlock; and a second engine in the same process plays that game again
// exactly.

#include "app/EngineSetup.h"
#include "engine/core/Time.h"
#include "engine/store/StoreSystem.h"
#include "tests/game/flow/TestLevelPlay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

// One game of the test level in an engine of its own.
struct TestLevelGame {
    ScriptedControls controls;
    PlayBot bot{controls};
    World& world = controls.GetWorld();

    bool Start() {
        EngineStore().OpenTemporary();
        if (!controls.runtime.Ready() || !world.LoadSceneNow("data/scenes/mission-test.json"))
            return false;
        bot.Frames(60); // the level places its soldiers
        return true;
    }
    SoldierHealth& Soldier(const char* name) {
        GameObject* o = world.FindByPath(std::string("Enemies/") + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<SoldierHealth>();
    }
    LevelManager& Level() { return *LevelManager::m_instance; }

    std::vector<double> Win() { return WinTheTestLevel(bot, controls.frames); }
};

struct TestLevel : ::testing::Test {
    TestLevelGame game;
    PlayBot& bot = game.bot;
    void SetUp() override { ASSERT_TRUE(game.Start()); }
};

TEST_F(TestLevel, ThePlayersRifleKillsTheSoldiers) {
    for (const char* name : {"Soldier1", "Soldier2", "Soldier3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(bot.ShootDead(game.Soldier(name), 60 * 20)) << "still alive after 20 s of shooting";
    }
    EXPECT_EQ(game.Level().m_EnemiesKilled, 3);
    EXPECT_EQ(game.Level().KillsStillNeeded(), 0);
    GameObject* player = bot.Player();
    ASSERT_NE(player, nullptr) << "the player survived";
}

TEST_F(TestLevel, IsWonByInput) {
    game.Win();
    std::printf("won in %.1f s of play\n", game.controls.frames / 60.0);
}

// The soldiers fight another fight under every seed (who fires when, where the shots go): the
// player wins each of these, so a win is the player's play and not one lucky draw.
TEST(TestLevelFights, AreWonUnderManySeeds) {
    for (uint64_t seed : {2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestLevelGame game;
        ASSERT_TRUE(game.Start());
        EngineRandom().Seed(seed);
        game.Win();
    }
}

// The engine's clock and random generator are the process's: a second engine went on with the
// first one's numbers (its soldiers fought another fight and the player lost it) and started
// paused when the first was left paused.
TEST(TestLevelTwice, ASecondEngineInOneProcessPlaysTheSameGame) {
    std::vector<double> first;
    {
        TestLevelGame game;
        ASSERT_TRUE(game.Start());
        first = game.Win();
        game.bot.Tap("Escape"); // left on the pause panel
        ASSERT_EQ(Time::TimeScale(), 0.0f);
    }
    TestLevelGame game;
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(Time::FrameCount(), 59) << "the frames count from 0 in each engine";
    EXPECT_EQ(game.Win(), first);
}

} // namespace
} // namespace dz::test
