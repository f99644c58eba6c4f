// Health on the real player rig in the training level, through the scenario runner: a drop from
// the tower's 12-unit ledge, death into the ragdoll and the restart key, the kill zone.

#include "app/ScenarioRunner.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/scene/SceneLoader.h"
#include "game/player/HealthControllerPlayer.h"
#include "game/player/PlayerController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dz {
namespace {

using nlohmann::json;

// Runs a scenario and returns its output lines as JSON.
std::vector<json> RunScenario(const json& scenario) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&buffer, &size);
    ScenarioResult r = RunScenarioText(scenario.dump(), "health scenario", mem);
    std::fclose(mem);
    std::istringstream in(std::string(buffer, size));
    std::free(buffer);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// The probed value of path.component.field at each frame.
std::map<int, json> Series(const std::vector<json>& lines, const std::string& path,
                           const std::string& component, const std::string& field) {
    std::map<int, json> out;
    for (const json& l : lines)
        if (l.contains("path") && l.value("path", "") == path && l.value("component", "") == component &&
            l.value("field", "") == field && l.contains("value"))
            out[l["frame"].get<int>()] = l["value"];
    return out;
}

json Probe(const std::string& path, const std::string& component, const std::string& field) {
    return {{"path", path}, {"component", component}, {"field", field}};
}

// Whether the player object is on and his hit points, plus one more probe.
json LifeProbes(const json& extra) {
    return json::array({Probe("Player", "GameObject", "active"),
                        Probe("Player", "HealthControllerPlayer", "hitPoints"), extra});
}

json TrainingScenario(int frames) {
    return {
        {"scene", "data/scenes/training.json"}, {"seed", 3}, {"frameTime", 1.0 / 60.0}, {"frames", frames}};
}

// The rig's own numbers: a measured fall of 12 units hands 5 x 12 = 60 points to the health,
// 200 -> 140, with the overlay at 4 s; a standing fall of 9.99 is under the 10-unit threshold.
TEST(HealthOnTheRig, MeasuredTwelveUnitFallCostsSixty) {
    World world;
    ASSERT_TRUE(SceneLoader::Install(world));
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneFile(world, "data/scenes/training.json", error)) << error;
    GameObject* player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    Ref<PlayerController> controller = player->GetComponent<PlayerController>();
    Ref<HealthControllerPlayer> health = player->GetComponent<HealthControllerPlayer>();
    ASSERT_TRUE(controller && health);
    world.RunFrame(1.0 / 60.0);
    health->hitPoints = 200;
    controller->ApplyFallingDamage(12.0f);
    EXPECT_FLOAT_EQ(health->hitPoints, 140.0f);
    EXPECT_FLOAT_EQ(health->OverlayTime(), 4.0f);
    controller->ApplyFallingDamage(12.39f); // 61.95 truncated
    EXPECT_FLOAT_EQ(health->hitPoints, 79.0f);
}

// Walking off the 12-unit ledge: the player stands on its top (feet at 12, centre at 13) and
// walks at 4 units/s over the edge. The fall is measured from the top of the airborne period to
// the last airborne frame, so it reads a little under 12 (the first airborne frame has already
// dropped and the last one is still above the ground); it is above the 10-unit threshold, and
// the health loses 5 x the measured height, truncated, in the landing frame (then regains
// 2 points per second: 1/30 of a point in that frame).
TEST(HealthOnTheRig, DropFromTheTwelveUnitLedge) {
    json s = TrainingScenario(150);
    json timeline = json::array();
    timeline.push_back({{"frame", 0},
                        {"set",
                         {{"path", "Player"},
                          {"component", "Transform"},
                          {"field", "position"},
                          {"value", {-12, 13.1, -32.5}}}},
                        {"axis", {{"Vertical", 1.0}}}});
    json probes = json::array({Probe("Player", "HealthControllerPlayer", "hitPoints"),
                               Probe("Player", "PlayerController", "fallDistance"),
                               Probe("Player", "PlayerController", "grounded"),
                               Probe("Player", "HealthControllerPlayer", "alpha")});
    for (int f = 0; f < 150; ++f)
        timeline.push_back({{"frame", f}, {"probe", probes}});
    s["timeline"] = timeline;
    const std::vector<json> lines = RunScenario(s);
    auto hp = Series(lines, "Player", "HealthControllerPlayer", "hitPoints");
    auto fall = Series(lines, "Player", "PlayerController", "fallDistance");
    auto alpha = Series(lines, "Player", "HealthControllerPlayer", "alpha");
    ASSERT_EQ(hp.size(), 150u);

    int landing = -1;
    for (auto& [frame, value] : hp)
        if (value.get<float>() < 199.0f) {
            landing = frame;
            break;
        }
    ASSERT_GT(landing, 20) << "no hurting landing";
    const float measured = fall[landing].get<float>();
    EXPECT_GT(measured, 11.5f);
    EXPECT_LE(measured, 12.0f);
    const int damage = static_cast<int>(5.0f * measured);
    // The top of the period is taken in the first airborne frame, already 1/60 s into the drop at
    // (3 + 0.4) units/s (the grounded push of 0.75 x 4 plus a frame of gravity); the last airborne
    // frame is above the ground by up to one frame at the landing speed sqrt(2 x 24 x 12) = 24
    // units/s, 0.4 units. So 11.54 < measured <= 12 and the cost is 57 to 59 points; this run
    // (seed 3, 1/60 s frames) measures 11.73 and costs 58.
    EXPECT_GE(damage, 57);
    EXPECT_LE(damage, 59);
    EXPECT_NEAR(measured, 11.73f, 0.01f) << "the drop measures differently now";
    EXPECT_NEAR(hp[landing].get<float>(), 200.0f - static_cast<float>(damage) + 2.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(hp[landing - 1].get<float>(), 200.0f, 1e-3f);
    EXPECT_NEAR(alpha[landing].get<float>(), 4.0f - 1.0f / 60.0f - 0.5f, 1e-4f); // overlay at full strength
}

// Death on the rig: the player walks forward at 4 units/s and takes a killing hit. The ragdoll
// appears where he was, his object is switched off, the ragdoll's camera is the main camera and
// the body carries on forward while falling; a while later "R" reloads the level with a fresh
// player.
TEST(HealthOnTheRig, DeathIntoTheRagdollThenRestart) {
    json s = TrainingScenario(160);
    s["trace"] = json::array({"object"});
    s["timeline"] = json::array({
        {{"frame", 0}, {"axis", {{"Vertical", 1.0}}}},
        {{"frame", 40}, {"probe", json::array({Probe("Player", "Transform", "position")})}},
        {{"frame", 41}, {"send", {{"path", "Player"}, {"message", "ApplyDamage"}, {"arg", 500}}}},
        {{"frame", 41}, {"probe", LifeProbes(Probe("PlayerRagdoll", "Transform", "position"))}},
        {{"frame", 41},
         {"probe", json::array({Probe("PlayerRagdoll/MouseControl/kickGO/CameraHolder/MainCamera",
                                      "GameObject", "tag")})}},
        {{"frame", 71}, {"probe", json::array({Probe("PlayerRagdoll", "Transform", "position")})}},
        {{"frame", 100}, {"probe", json::array({Probe("PlayerRagdoll", "GameObject", "active")})}},
        {{"frames", {42, 109}},
         {"probe", json::array({Probe("PlayerRagdoll/MouseControl/kickGO/CameraHolder/MainCamera",
                                      "Transform", "position")})}},
        {{"frame", 110}, {"press", json::array({"R"})}},
        {{"frame", 112}, {"probe", LifeProbes(Probe("Player", "Transform", "position"))}},
    });
    const std::vector<json> lines = RunScenario(s);
    auto before = Series(lines, "Player", "Transform", "position");
    auto active = Series(lines, "Player", "GameObject", "active");
    auto hp = Series(lines, "Player", "HealthControllerPlayer", "hitPoints");
    auto ragdoll = Series(lines, "PlayerRagdoll", "Transform", "position");
    auto tag =
        Series(lines, "PlayerRagdoll/MouseControl/kickGO/CameraHolder/MainCamera", "GameObject", "tag");
    ASSERT_TRUE(before.count(40) && active.count(41) && ragdoll.count(41) && ragdoll.count(71));
    EXPECT_FALSE(active[41].get<bool>());
    EXPECT_LE(hp[41].get<float>(), 0.0f);
    EXPECT_EQ(tag[41], "MainCamera");
    const float z40 = before[40][2].get<float>(), z41 = ragdoll[41][2].get<float>();
    EXPECT_NEAR(z41 - z40, 4.0f / 60.0f, 0.02f); // where he was one frame on at 4 units/s
    EXPECT_NEAR(ragdoll[41][1].get<float>(), before[40][1].get<float>(), 0.05f);
    // Half a second later: about 2 units further on (the feet drag on the ground) and lower.
    EXPECT_GT(ragdoll[71][2].get<float>() - z41, 1.0f);
    EXPECT_LT(ragdoll[71][1].get<float>(), ragdoll[41][1].get<float>());
    // The dead player's view stays above the ground all the way down: the camera sits at the
    // centre of the head's collision sphere (radius 0.2), so the near plane (0.05) never reaches
    // into the grass.
    auto eye =
        Series(lines, "PlayerRagdoll/MouseControl/kickGO/CameraHolder/MainCamera", "Transform", "position");
    ASSERT_EQ(eye.size(), 68u);
    float lowest = 1e9f;
    for (const auto& [frame, p] : eye)
        lowest = std::min(lowest, p[1].get<float>());
    EXPECT_GT(lowest, 0.15f);
    // The key reloaded the level with a fresh player at the start.
    bool reloaded = false;
    for (const json& l : lines)
        if (l.value("event", "") == "destroyed" && l.value("path", "") == "PlayerRagdoll")
            reloaded = l["frame"].get<int>() == 110;
    EXPECT_TRUE(reloaded);
    ASSERT_TRUE(active.count(112));
    EXPECT_TRUE(active[112].get<bool>());
    EXPECT_FLOAT_EQ(hp[112].get<float>(), 200.0f);
    EXPECT_LT(std::abs(before[112][2].get<float>()), 1.0f);
}

// "R" after death reloads the level being played, not the training level: in the vehicles scene
// and in the mission's test level the fresh player stands in that same scene again.
TEST(HealthOnTheRig, RestartAfterDeathReloadsTheSceneBeingPlayed) {
    const struct {
        const char* scene;
        const char* own; // an object only that scene has
    } cases[] = {{"data/scenes/vehicles.json", "HillRoad"},
                 {"data/scenes/mission-test.json", "LevelManager"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        json s = {{"scene", c.scene}, {"seed", 3}, {"frameTime", 1.0 / 60.0}, {"frames", 114}};
        s["trace"] = json::array({"object"});
        s["timeline"] = json::array({
            {{"frame", 41}, {"send", {{"path", "Player"}, {"message", "ApplyDamage"}, {"arg", 5000}}}},
            {{"frame", 42}, {"probe", LifeProbes(Probe(c.own, "GameObject", "active"))}},
            {{"frame", 110}, {"press", json::array({"R"})}},
            {{"frame", 113}, {"probe", LifeProbes(Probe(c.own, "GameObject", "active"))}},
        });
        const std::vector<json> lines = RunScenario(s);
        auto active = Series(lines, "Player", "GameObject", "active");
        auto hp = Series(lines, "Player", "HealthControllerPlayer", "hitPoints");
        auto own = Series(lines, c.own, "GameObject", "active");
        ASSERT_TRUE(active.count(42) && active.count(113) && own.count(113));
        EXPECT_FALSE(active[42].get<bool>()) << "the player died";
        int reloadedAt = -1;
        for (const json& l : lines)
            if (l.value("event", "") == "destroyed" && l.value("path", "") == "PlayerRagdoll")
                reloadedAt = l["frame"].get<int>();
        EXPECT_EQ(reloadedAt, 110);
        EXPECT_TRUE(active[113].get<bool>());
        EXPECT_GT(hp[113].get<float>(), 0.0f);
        EXPECT_TRUE(own[113].get<bool>()) << "the same scene again";
    }
}

// The parachute's shake on the rig: the player walks off the 40-unit column, opens the canopy
// after 1 s of free fall (Space), which shakes the view pivot for 0.5 s and kicks it; he lands
// (a soft landing kick of 1 s) at about frame 222 and stands still from frame 240. The return to
// rest keeps (1 - 1/60 x 2 x 0.5) of the pivot's turn per frame, so from at most ~10 degrees at
// frame 290 (the landing kick over) 310 frames later about 10 x e^-5.2 = 0.06 degrees are left.
TEST(HealthOnTheRig, ParachuteShakeLeavesTheViewLevel) {
    json s = TrainingScenario(601);
    const json pivot = Probe("Player/MouseControl/kickGO", "Transform", "localRotation");
    s["timeline"] = json::array({
        {{"frame", 0},
         {"set",
          {{"path", "Player"},
           {"component", "Transform"},
           {"field", "position"},
           {"value", {12, 41.1, -32.5}}}},
         {"axis", {{"Vertical", 1.0}}}},
        {{"frame", 100}, {"press", json::array({"Space"})}},
        {{"frame", 104}, {"probe", json::array({pivot, Probe("Player", "PlayerController", "parachute")})}},
        {{"frame", 240}, {"axis", {{"Vertical", 0.0}}}},
        {{"frame", 240}, {"probe", json::array({Probe("Player", "PlayerController", "grounded")})}},
        {{"frame", 600}, {"probe", json::array({pivot})}},
    });
    const std::vector<json> lines = RunScenario(s);
    auto rotation = Series(lines, "Player/MouseControl/kickGO", "Transform", "localRotation");
    auto open = Series(lines, "Player", "PlayerController", "parachute");
    auto grounded = Series(lines, "Player", "PlayerController", "grounded");
    ASSERT_TRUE(rotation.count(104) && rotation.count(600) && open.count(104) && grounded.count(240));
    EXPECT_TRUE(open[104].get<bool>());
    EXPECT_TRUE(grounded[240].get<bool>());
    auto angle = [](const json& q) {
        return AngleBetween(
            glm::quat(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>()),
            glm::quat(1, 0, 0, 0));
    };
    EXPECT_GT(angle(rotation[104]), 0.5f); // shaken and kicked
    EXPECT_LT(angle(rotation[600]), 0.1f); // back level
}

// The training level's kill zone: a player with armour far above any skill (9999) walks in and
// dies into the ragdoll. The status line shows 0 and "dead", not the thousands below zero that the
// hit points field keeps.
TEST(HealthOnTheRig, TrainingKillZoneThroughAnyArmour) {
    json s = TrainingScenario(90);
    s["timeline"] = json::array({
        {{"frame", 0},
         {"set",
          {{"path", "Player"}, {"component", "Transform"}, {"field", "position"}, {"value", {-30, 1.1, 19}}}},
         {"axis", {{"Vertical", 1.0}}}},
        {{"frame", 0},
         {"set",
          {{"path", "Player"},
           {"component", "HealthControllerPlayer"},
           {"field", "protectFromDamage"},
           {"value", 9999}}}},
        {{"frame", 89}, {"probe", LifeProbes(Probe("PlayerRagdoll", "GameObject", "active"))}},
        {{"frame", 89}, {"probe", json::array({Probe("Canvas/Status", "UIText", "text")})}},
    });
    const std::vector<json> lines = RunScenario(s);
    auto status = Series(lines, "Canvas/Status", "UIText", "text");
    ASSERT_TRUE(status.count(89));
    EXPECT_EQ(status[89].get<std::string>().rfind("HP 0 ", 0), 0u) << status[89];
    EXPECT_NE(status[89].get<std::string>().find("dead"), std::string::npos) << status[89];
    auto active = Series(lines, "Player", "GameObject", "active");
    auto hp = Series(lines, "Player", "HealthControllerPlayer", "hitPoints");
    auto ragdoll = Series(lines, "PlayerRagdoll", "GameObject", "active");
    ASSERT_TRUE(active.count(89) && hp.count(89));
    EXPECT_FALSE(active[89].get<bool>());
    EXPECT_LE(hp[89].get<float>(), 0.0f);
    ASSERT_TRUE(ragdoll.count(89));
    EXPECT_TRUE(ragdoll[89].get<bool>());
}

} // namespace
} // namespace dz
