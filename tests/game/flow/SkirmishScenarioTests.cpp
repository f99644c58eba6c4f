// The skirmish: through the real runner the player walks up to the gate firing, the soldiers
// notice him, take cover and shoot back, and the same seed gives the same fight; and the
// compound is taken once all six are down.

#include "engine/agents/SoldierHealth.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIText.h"
#include "game/Messages.h"
#include "game/flow/SoldierDeathHook.h"
#include "game/flow/SoldiersLeftText.h"
#include "tests/game/player/ScenarioLines.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

using nlohmann::json;

// Builds the scenario as JSON: the player walks forward for frames 0 to 240 and holds fire from
// frame 60 on, with no release in the timeline. The fields are probed at frame 700, which has to
// stay below the 720 frames run. Only the seed varies between calls.
json Skirmish(int seed) {
    json probes = json::array();
    // Two probes per soldier plus the two below make eight. A value the test reads with Number
    // needs its path, component and field listed here.
    for (const char* s : {"Rifleman1", "Rifleman2", "Grenadier1"}) {
        probes.push_back(
            {{"path", std::string("Alpha/") + s}, {"component", "SoldierAgent"}, {"field", "state"}});
        probes.push_back(
            {{"path", std::string("Alpha/") + s}, {"component", "SoldierAgent"}, {"field", "coverSpot"}});
    }
    probes.push_back({{"path", "Player"}, {"component", "HealthControllerPlayer"}, {"field", "hitPoints"}});
    probes.push_back({{"path", "Alpha"}, {"component", "SoldierSquad"}, {"field", "mostShooters"}});
    return {{"scene", "data/scenes/skirmish.json"},
            {"seed", seed},
            {"frames", 720},
            {"timeline",
             {{{"frame", 0}, {"axis", {{"Vertical", 1.0}}}},
              {{"frame", 60}, {"hold", {"Fire1"}}},
              {{"frame", 240}, {"axis", {{"Vertical", 0.0}}}},
              {{"frame", 700}, {"probe", probes}}}}};
}

TEST(Skirmish, TheSoldiersNoticeTheAdvancingPlayerTakeCoverAndShootAndOneSeedGivesOneFight) {
    const std::string text = Skirmish(5).dump();
    const test::ScenarioOutput first = test::RunScenarioCapture("skirmish", &text);
    // Each comparison adds 0 or 1, so these count soldiers out of three; a negative coverSpot
    // counts as no cover.
    int engaged = 0, inCover = 0;
    for (const char* s : {"Alpha/Rifleman1", "Alpha/Rifleman2", "Alpha/Grenadier1"}) {
        engaged += first.Number(700, s, "SoldierAgent", "state") == 2;
        inCover += first.Number(700, s, "SoldierAgent", "coverSpot") >= 0;
    }
    EXPECT_GE(engaged, 2) << "the squad fights";
    EXPECT_GE(inCover, 1) << "someone took cover";
    EXPECT_LT(first.Number(700, "Player", "HealthControllerPlayer", "hitPoints"), 200.0f)
        << "the player was hit";
    const float most = first.Number(700, "Alpha", "SoldierSquad", "mostShooters");
    // Without this lower bound, a squad that never fired would pass the limit of two below.
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 2) << "the squad's fire tokens";
    // The identical text, seed included, is run again, so any difference in the final hash comes
    // from the run itself.
    const test::ScenarioOutput again = test::RunScenarioCapture("skirmish", &text);
    // `first` is const, and nlohmann's const operator[] must not be given a missing key, so the
    // key is asserted before it is read.
    ASSERT_TRUE(first.final.contains("stateHash"));
    EXPECT_EQ(first.final["stateHash"], again.final["stateHash"]);
}

} // namespace
} // namespace dz

namespace dz {
namespace {

// Taking the compound: every soldier down counts once and the goal line says so.
TEST(Skirmish, KillingAllSixTakesTheCompound) {
    World world;
    ASSERT_TRUE(SceneLoader::Install(world));
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneFile(world, "data/scenes/skirmish.json", error)) << error;
    // The count is static rather than part of this world, so kills from an earlier test in the
    // process would otherwise be added to the six.
    SoldierDeathHook::ResetCount();
    world.RunFrame(1.0 / 60.0);
    std::vector<SoldierHealth*> soldiers;
    world.FindComponents<SoldierHealth>(soldiers);
    ASSERT_EQ(soldiers.size(), 6u);
    Ref<SoldiersLeftText> goal = world.FindComponent<SoldiersLeftText>();
    ASSERT_TRUE(goal);
    EXPECT_EQ(goal->left, 6);
    // Each pointer is used once, before its own soldier is hit, so nothing here touches a soldier
    // after its death.
    for (SoldierHealth* s : soldiers) {
        GameObject* head = s->gameObject().FindDescendant("Figure/Hips/Spine/Head");
        ASSERT_NE(head, nullptr);
        // One message per soldier: the six kills expected below need a single head hit to be
        // fatal.
        Send(msg::ApplyDamage, *head, MessageArg(34.0f)); // the training rifle's head shot
        // A frame after each hit, the last included, lets the goal line catch up before it is
        // checked.
        world.RunFrame(1.0 / 60.0);
    }
    // Exact equality also catches a death counted twice.
    EXPECT_EQ(SoldierDeathHook::KillsCounted(), 6);
    EXPECT_EQ(goal->left, 0);
    EXPECT_EQ(goal->GetComponent<UIText>()->text, "Compound taken");
}

} // namespace
} // namespace dz
