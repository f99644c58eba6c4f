#include "app/ScenarioRunner.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace dz {
namespace {

// A small actor for scenarios: walks forward with "Vertical", counts hits, fuses, beeps.
class ScenarioActor : public Component {
public:
    float speed = 2;
    float hitPoints = 100;
    int hits = 0;
    int jumps = 0;
    float roll = 0;
    bool fused = false;

    static void Reflect(TypeBuilder<ScenarioActor>& t) {
        t.Field("speed", &ScenarioActor::speed).Field("hitPoints", &ScenarioActor::hitPoints);
        t.Field("hits", &ScenarioActor::hits).Field("jumps", &ScenarioActor::jumps);
        t.Field("roll", &ScenarioActor::roll).Field("fused", &ScenarioActor::fused);
        t.Message("ApplyDamage", &ScenarioActor::ApplyDamage);
        t.Message("Fuse", &ScenarioActor::Fuse);
    }
    void OnStart() override { roll = EngineRandom().Value(); }
    void OnUpdate() override {
        transform().Translate({0, 0, Input::GetAxis("Vertical") * speed * Time::DeltaTime()});
        if (Input::GetButtonDown("Jump"))
            ++jumps;
    }
    void ApplyDamage(int damage) {
        hitPoints -= static_cast<float>(damage);
        ++hits;
    }
    Routine Fuse() {
        co_await WaitSeconds{0.2};
        fused = true;
        world().Destroy(gameObject());
    }
};
DZ_REGISTER_COMPONENT(ScenarioActor)

std::vector<std::string> RunLines(const std::string& scenario, int* exitCode = nullptr,
                                  std::string* error = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&buffer, &size);
    ScenarioResult r = RunScenarioText(scenario, "test scenario", mem);
    std::fclose(mem);
    std::vector<std::string> lines;
    std::istringstream in(std::string(buffer, size));
    std::free(buffer);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (exitCode)
        *exitCode = r.exitCode;
    if (error)
        *error = r.error;
    return lines;
}

const char* kScene = R"("scene": {"objects": [
    {"name": "Walker", "tag": "Player", "components": [{"type": "ScenarioActor"}],
     "children": [{"name": "Eyes"}]}]})";

TEST(ScenarioRunnerTest, OutputIsCheckedLineByLine) {
    const std::string scenario = std::string("{") + kScene + R"(,
      "seed": 7, "frameTime": 0.125, "frames": 6,
      "store": {"SelectedLevel": 2, "Sound": 1.0, "Name": "Ann"},
      "timeline": [
        {"frame": 0, "axis": {"Vertical": 1.0}},
        {"frame": 1, "press": ["Jump"], "send": {"path": "#Player/Eyes", "message": "ApplyDamage", "arg": 12.7,
                                                  "delivery": "upward"}},
        {"frame": 2, "axis": {"Vertical": 0.0},
         "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "hitPoints"},
                   {"path": "Walker", "component": "ScenarioActor", "field": "jumps"},
                   {"path": "Walker", "component": "Transform", "field": "position"}]},
        {"frame": 3, "set": {"path": "Walker", "component": "ScenarioActor", "field": "speed", "value": 5},
         "send": {"path": "Walker", "message": "Fuse"},
         "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "speed"}]}
      ],
      "trace": ["object", "message"]})";
    const std::vector<std::string> lines = RunLines(scenario);
    const std::vector<std::string> expected = {
        R"({"frame":1,"event":"message","message":"ApplyDamage","path":"Walker/Eyes","delivery":"upward","receivers":1})",
        R"({"frame":2,"time":0.375,"path":"Walker","component":"ScenarioActor","field":"hitPoints","value":88.0})",
        R"({"frame":2,"time":0.375,"path":"Walker","component":"ScenarioActor","field":"jumps","value":1})",
        R"({"frame":2,"time":0.375,"path":"Walker","component":"Transform","field":"position","value":[0.0,0.0,0.5]})",
        R"({"frame":3,"event":"message","message":"Fuse","path":"Walker","delivery":"object","receivers":1})",
        R"({"frame":3,"time":0.5,"path":"Walker","component":"ScenarioActor","field":"speed","value":5.0})",
        // Sent before frame 3 at game time 0.375, the 0.2 s fuse ends in frame 4 (0.625).
        R"({"frame":4,"event":"destroyed","path":"Walker"})",
    };
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    ASSERT_GE(lines.size(), expected.size() + 1) << all;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    const std::string& last = lines.back();
    EXPECT_EQ(
        last.rfind(
            R"({"final":true,"frames":6,"time":0.75,"store":{"Name":"Ann","SelectedLevel":2,"Sound":1.0},"stateHash":")",
            0),
        0u)
        << last;
    // The same file gives the same output.
    EXPECT_EQ(RunLines(scenario), lines);
}

TEST(ScenarioRunnerTest, TheSeedDecidesTheRandomDrawsAndTheHash) {
    auto run = [](int seed) {
        return RunLines(std::string("{") + kScene + R"(, "seed": )" + std::to_string(seed) + R"(, "frames": 2,
          "timeline": [{"frame": 1, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "roll"}]}]})");
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3)[0], run(4)[0]);
    EXPECT_NE(run(3).back(), run(4).back());
}

TEST(ScenarioRunnerTest, TouchSticksAndClicksDriveTheShowcaseThroughTheInterface) {
    const std::vector<std::string> lines = RunLines(R"({
      "scene": "data/scenes/showcase.json", "frameTime": 0.125, "frames": 4,
      "timeline": [
        {"frame": 0, "touch": {"stick": "Canvas/Joystick", "value": [0, 1]}},
        {"frame": 2, "touch": {"stick": "Canvas/Joystick", "value": [0, 0]}, "click": "Canvas/SoundButton",
         "probe": [{"path": "Marker", "component": "Transform", "field": "position"}]}
      ],
      "trace": ["sound"]})");
    ASSERT_GE(lines.size(), 3u);
    // Two frames at full deflection (0 and 1; let go before frame 2): 4 u/s x 0.25 s from z = 4.
    EXPECT_EQ(lines[0].substr(0, lines[0].find("\"position\"")),
              R"({"frame":2,"event":"sound","clip":"ui_click","volume":1.0,"pitch":1.0,)");
    EXPECT_NE(lines[1].find(R"("value":[0.0,0.3,5.0])"), std::string::npos) << lines[1];
}

TEST(ScenarioRunnerTest, BadScenariosExitWith2AndNameTheProblem) {
    struct Case {
        std::string body;
        const char* mention;
    };
    const std::vector<Case> cases = {
        {R"("frames": 3, "timeline": [{"frame": 1, "probe": [{"path": "Nobody", "component": "Transform", "field": "position"}]}])",
         "frame 1: no object at path 'Nobody'"},
        {R"("frames": 3, "timeline": [{"frame": 2, "probe": [{"path": "Walker", "component": "Wings", "field": "span"}]}])",
         "unknown component 'Wings'"},
        {R"("frames": 3, "timeline": [{"frame": 0, "set": {"path": "Walker", "component": "ScenarioActor", "field": "mana", "value": 1}}])",
         "no field 'mana'"},
        {R"("frames": 3, "timeline": [{"frame": 0, "send": {"path": "Walker", "message": "Teleport"}}])",
         "no component receives a message named 'Teleport'"},
        {R"("frames": 3, "timeline": [{"frame": 0, "hold": ["Levitate"]}])", "unknown input name"},
        {R"("frames": 3, "timeline": [{"frame": 9}])", "outside 0..2"},
        {R"("frames": 3, "timeline": [{"frame": 0, "dance": 1}])", "unknown key 'dance'"},
        {R"("frames": 3, "trace": ["smell"])", "unknown kind"},
        {R"("frames": -1)", "'frames'"},
        {R"("frames": 3, "timeline": [{"frame": 0, "set": {"path": "Walker", "component": "ScenarioActor", "field": "speed", "value": "fast"}}])",
         "expected a number"},
    };
    for (const Case& c : cases) {
        int code = 0;
        std::string error;
        RunLines(std::string("{") + kScene + "," + c.body + "}", &code, &error);
        EXPECT_EQ(code, 2) << c.body;
        EXPECT_NE(error.find(c.mention), std::string::npos)
            << "'" << error << "' should mention: " << c.mention;
    }
    int code = 0;
    std::string error;
    RunLines("{not json", &code, &error);
    EXPECT_EQ(code, 2);
    RunLines(R"({"frames": 1, "scene": "data/scenes/missing.json"})", &code, &error);
    EXPECT_EQ(code, 2);
    EXPECT_NE(error.find("missing.json"), std::string::npos);
}

} // namespace
} // namespace dz
