#pragma once
// The mission test level won by a player's input, the same way whatever device gives it (the
// runner's scripted input headless, or X events, a pad and fingers in a real window): into the
// car and out again, the yard's soldiers shot, into the helicopter, the completed panel and the
// store's unlock. Every budget is in frames of 1/60 s of game time.

#include "engine/store/StoreSystem.h"
#include "tests/game/flow/PlayBot.h"

#include <gtest/gtest.h>

#include <vector>

namespace dz::test {

// Returns what tells one game from another: the frame counts at which the soldiers fell and the
// level was completed, and where the player then stood.
inline std::vector<double> WinTheTestLevel(PlayBot& bot, const int& frames) {
    World& world = bot.W();
    LevelManager& level = *LevelManager::m_instance;
    std::vector<double> record;
    // The car: walk to its right side, face it, look down at it, E. (Its side is 1.1 m from
    // there: the use reach is 2 m, and a stop may come 0.3 m short.)
    EXPECT_TRUE(bot.WalkTo({-2.0f, -8.0f}, 0.3f, 60 * 10)) << "never reached the car";
    for (int i = 0; i < 120 && bot.TurnToward(-90.0f, -20.0f) > 1.0f; ++i) {
    }
    UseVehicleNew2& car = *world.FindByName("Car")->GetComponent<UseVehicleNew2>();
    // A press the game missed is pressed again, as a player would.
    for (int tries = 0; tries < 4 && !car.inCar; ++tries)
        EXPECT_TRUE(bot.UseWhatIsAhead(120, &car.gameObject())) << "no use prompt at the car";
    EXPECT_TRUE(car.inCar);
    EXPECT_TRUE(level.CurrentLevel()->GetinCar) << "the car objective";
    bot.Frames(40);
    for (int i = 0; i < 60 && car.inCar; ++i) { // held past the entry: out again
        bot.Hold("E", true);
        bot.Frames(1);
    }
    bot.Hold("E", false);
    bot.Frames(10);
    EXPECT_FALSE(car.inCar);
    // The soldiers: two are needed, the third would shoot the player on his way to the
    // helicopter. The nearest first.
    for (int kill = 0; kill < 3; ++kill) {
        SoldierHealth* next = bot.NearestSoldier();
        if (!next)
            break;
        EXPECT_TRUE(bot.ShootDead(*next, 60 * 20)) << next->gameObject().name << " still up after 20 s";
        record.push_back(frames);
    }
    EXPECT_EQ(level.KillsStillNeeded(), 0);
    // The helicopter: walk to its left side, face it, look down at it, E.
    // (Its side is 1.2 m from there.)
    EXPECT_TRUE(bot.WalkTo({11.6f, 8.2f}, 0.3f, 60 * 20)) << "never reached the helicopter";
    for (int i = 0; i < 120 && bot.TurnToward(90.0f, -10.0f) > 1.0f; ++i) {
    }
    UseHelicopterScript* heli = world.FindComponent<UseHelicopterScript>().Get();
    if (!heli) {
        ADD_FAILURE() << "the level has no helicopter to board";
        return record;
    }
    for (int tries = 0; tries < 4 && !heli->inCar; ++tries)
        EXPECT_TRUE(bot.UseWhatIsAhead(120, &heli->gameObject())) << "no use prompt at the helicopter";
    EXPECT_TRUE(heli->inCar) << "not in the helicopter";
    // The chain is met: a second, the fade, the completed panel, the store.
    for (int i = 0; i < 60 * 10 && LevelManager::m_CurrentPanel != LevelManager::kPanelCompleted; ++i)
        bot.Frames(1);
    EXPECT_EQ(LevelManager::m_CurrentPanel, LevelManager::kPanelCompleted) << "the completed panel";
    EXPECT_TRUE(level.m_Completed);
    EXPECT_EQ(EngineStore().GetInt("LevelUnlocked"), 1);
    record.push_back(frames);
    GameObject* player = world.FindByName("Player");
    record.push_back(player ? player->transform.position().x : -1.0);
    return record;
}

} // namespace dz::test
