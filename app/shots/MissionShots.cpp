// Takes the mission map's pictures for docs/ and the README: level 0 played by the input of its
// playthrough scenario (tests/game/flow/scenarios/mission-level0.json), photographed under the
// canopy, in the car and on the completed panel; and level 4's soldiers fighting in the town.
//
//   build/bin/dropzone-mission-shots [OUTPUT_DIR]   (default docs/images)
#include "app/EngineSetup.h"
#include "engine/agents/AgentsSystem.h"
#include "engine/agents/SoldierAgent.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/store/StoreSystem.h"
#include "game/player/HealthControllerPlayer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace dz;
using nlohmann::json;

constexpr int kWidth = 640, kHeight = 360; // half size, as the other pictures of docs/
constexpr double kDt = 1.0 / 60.0;

void Prepare(EngineRuntime& runtime, Renderer& renderer, int level) {
    EngineRandom().Seed(1);
    EngineStore().OpenTemporary();
    EngineStore().SetInt("SelectedLevel", level);
    renderer.SetTargetSize({kWidth, kHeight});
    runtime.UI().SetScreenSize(kWidth, kHeight);
    Screen::SetSize(kWidth, kHeight);
    runtime.Input().SetTouchControlsMode(TouchControlsMode::Off);
}

bool Save(Renderer& renderer, const std::string& dir, const std::string& file) {
    const std::string path = dir + "/" + file;
    if (!renderer.SaveScreenshot(path))
        return false;
    std::printf("dropzone-mission-shots: %s\n", path.c_str());
    return true;
}

// The input entries of a scenario timeline (axes, keys and buttons, the cursor) at one frame.
void Apply(const json& e, ScriptedInput& in) {
    for (const char* key : {"release", "hold", "press"})
        if (e.contains(key))
            for (const json& n : e[key]) {
                const std::string name = n.get<std::string>();
                if (std::string(key) == "release")
                    in.Release(name);
                else if (std::string(key) == "hold")
                    in.Hold(name);
                else
                    in.Press(name);
            }
    if (e.contains("axis"))
        for (auto it = e["axis"].begin(); it != e["axis"].end(); ++it)
            in.SetAxis(it.key(), it.value().get<float>());
    if (e.contains("cursor"))
        Input::SetCursorLocked(e["cursor"] == "locked");
}

bool PlayLevelZero(Renderer& renderer, const std::string& dir) {
    std::ifstream file("tests/game/flow/scenarios/mission-level0.json");
    const json scenario = json::parse(file, nullptr, false);
    if (!scenario.is_object())
        return false;
    EngineRuntime runtime(EngineOptions{true, &renderer});
    if (!runtime.Ready())
        return false;
    Prepare(runtime, renderer, 0);
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf("mission")))
        return false;
    std::multimap<int, json> byFrame;
    for (const json& e : scenario["timeline"])
        if (e.contains("frame"))
            byFrame.emplace(e["frame"].get<int>(), e);
    const int frames = scenario["frames"].get<int>();
    const std::map<int, std::string> shots = {
        {560, "mission-drop.png"}, {1240, "mission-drive.png"}, {frames - 1, "mission-completed.png"}};
    // For the picture only: a look down at the valley under the canopy, and level again before
    // the landing (the descent goes where the body faces, so the playthrough is unchanged).
    byFrame.emplace(420, json{{"axis", {{"Mouse Y", -1.4}}}});
    byFrame.emplace(430, json{{"axis", {{"Mouse Y", 0.0}}}});
    byFrame.emplace(600, json{{"axis", {{"Mouse Y", 1.4}}}});
    byFrame.emplace(610, json{{"axis", {{"Mouse Y", 0.0}}}});
    ScriptedInput& in = runtime.Input().Script();
    for (int f = 0; f < frames; ++f) {
        auto [a, b] = byFrame.equal_range(f);
        for (auto it = a; it != b; ++it)
            Apply(it->second, in);
        world.RunFrame(kDt);
        if (auto s = shots.find(f); s != shots.end())
            if (!Save(renderer, dir, s->second))
                return false;
    }
    return true;
}

// A ray from the player's eye reaches the soldier's chest before anything else.
bool InSight(const GameObject& player, const SoldierAgent& soldier) {
    const glm::vec3 eye = player.transform.position() + glm::vec3(0, 0.7f, 0);
    const glm::vec3 chest = soldier.transform().position() + glm::vec3(0, 1.2f, 0);
    RaycastHit hit;
    if (!Physics::Linecast(eye, chest, &hit, kDefaultRaycastLayers, TriggerQuery::Ignore))
        return false;
    for (const GameObject* o = hit.gameObject.Get(); o; o = o->parent())
        if (o == &soldier.gameObject())
            return true;
    return false;
}

// Level 4 at the crossing: the whole garrison brought in by a shot's noise, the player firing
// up the main street at the town hall's corner.
bool TownFight(Renderer& renderer, const std::string& dir) {
    EngineRuntime runtime(EngineOptions{true, &renderer});
    if (!runtime.Ready())
        return false;
    Prepare(runtime, renderer, 4);
    World& world = runtime.GetWorld();
    if (!world.LoadSceneNow(world.SceneFileOf("mission")))
        return false;
    for (int i = 0; i < 30; ++i)
        world.RunFrame(kDt);
    GameObject* player = world.FindByName("Player");
    if (!player)
        return false;
    const glm::vec3 spot{-2.0f, 1.1f, 12.0f};
    player->transform.SetPosition(spot);
    HealthControllerPlayer* health = player->GetComponent<HealthControllerPlayer>().Get();
    ScriptedInput& in = runtime.Input().Script();
    Input::SetCursorLocked(true);
    std::vector<SoldierAgent*> soldiers;
    world.FindComponents<SoldierAgent>(soldiers);
    int fireFrom = -1; // set once a soldier is in sight and the turn to him is under way
    for (int i = 0; i < 330 && (fireFrom < 0 || i < fireFrom + 45); ++i) {
        if (i % 60 == 0)
            AgentsSystem::ReportNoise(world, spot, 20.0f);
        if (i >= 200 && fireFrom < 0) {
            // Turn to the nearest soldier in sight up the street, into the town (Mouse X turns 4
            // degrees per unit and frame: ten frames of it), then open fire.
            const SoldierAgent* nearest = nullptr;
            float best = 1e9f;
            for (const SoldierAgent* s : soldiers) {
                const float d = glm::distance(s->transform().position(), spot);
                const bool ahead = s->transform().position().z > spot.z + 4.0f;
                if (s->state != SoldierState::Dead && ahead && d < best && InSight(*player, *s)) {
                    best = d;
                    nearest = s;
                }
            }
            if (nearest) {
                const glm::vec3 d = nearest->transform().position() - player->transform.position();
                const glm::vec3 f = player->transform.rotation() * glm::vec3(0, 0, 1);
                float turn = glm::degrees(std::atan2(d.x, d.z) - std::atan2(f.x, f.z));
                turn = std::remainder(turn, 360.0f);
                in.SetAxis("Mouse X", turn / 40.0f);
                fireFrom = i + 10;
            }
        }
        if (i == fireFrom) {
            in.SetAxis("Mouse X", 0.0f);
            in.Hold("Fire1");
        }
        if (health)
            health->hitPoints = health->maximumHitPoints;
        world.RunFrame(kDt);
    }
    return Save(renderer, dir, "mission-town.png");
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "docs/images";
    auto context = GraphicsContext::CreateOffscreen();
    if (!context) {
        std::fprintf(stderr, "dropzone-mission-shots: no offscreen OpenGL context\n");
        return 2;
    }
    Renderer renderer(*context);
    if (!renderer.IsReady())
        return 2;
    if (!PlayLevelZero(renderer, dir) || !TownFight(renderer, dir))
        return 1;
    return 0;
}
