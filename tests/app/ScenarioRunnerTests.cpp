/*
 * Runs scenarios written as JSON text through RunScenarioText and compares the lines they print
 * with exact expected text. RunLines collects the output in memory, and most tests build their
 * scenario around kScene, whose Walker carries the ScenarioActor component defined here. In a
 * timeline entry, input, sends, sets and calls take effect before the frame runs, while probes
 * read the state after it. A probe's printed time is therefore (frame + 1) x frameTime: frame 2 at
 * 0.125 s a frame prints 0.375. A closing line with the totals and a state hash follows the probes
 * and events.
 */
#include "app/ScenarioRunner.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
    // Counts the calls of ApplyDamage, not the damage they did.
    int hits = 0;
    int jumps = 0;
    float roll = 0;
    bool fused = false;
    int lockedFrames = 0;         // frames run with the cursor locked
    std::string lastHeal;         // what Heal was called with
    static inline int rounds = 0; // a static field, as a level's running state would be

    // The names given here are the ones scenario JSON uses in "field", "static", "message" and
    // "method", so renaming one breaks the scenario texts below. ApplyDamage and Fuse are
    // registered as messages, which "send" reaches; Heal and DelayedFuse are operations for
    // "call". A "call" can reach the messages too.
    static void Reflect(TypeBuilder<ScenarioActor>& t) {
        t.Field("speed", &ScenarioActor::speed).Field("hitPoints", &ScenarioActor::hitPoints);
        t.Field("hits", &ScenarioActor::hits).Field("jumps", &ScenarioActor::jumps);
        t.Field("roll", &ScenarioActor::roll).Field("fused", &ScenarioActor::fused);
        t.Message("ApplyDamage", &ScenarioActor::ApplyDamage);
        t.Message("Fuse", &ScenarioActor::Fuse);
        t.Field("lockedFrames", &ScenarioActor::lockedFrames).Field("lastHeal", &ScenarioActor::lastHeal);
        t.Static("rounds", &ScenarioActor::rounds);
        t.Operation("Heal", &ScenarioActor::Heal).Operation("DelayedFuse", &ScenarioActor::DelayedFuse);
    }
    void Heal(float amount, glm::vec3 at, Ref<GameObject> by) {
        hitPoints += amount;
        // The height is cut to a whole number, so 7.5 is recorded as "7". An empty reference is
        // recorded as "nobody" instead of being followed.
        lastHeal = std::to_string(static_cast<int>(at.y)) + " by " + (by ? by->name : std::string("nobody"));
    }
    // Sets the same flag as Fuse but leaves the object alive, so a probe can still read it after
    // the wait.
    Routine DelayedFuse(double seconds) {
        co_await WaitSeconds{seconds};
        fused = true;
    }
    // The only random draw in this component. It makes the seed visible to a probe of "roll".
    void OnStart() override { roll = EngineRandom().Value(); }
    void OnUpdate() override {
        if (Input::CursorLocked())
            ++lockedFrames;
        // With the axis at 1, speed 2 and 0.125 s frames, each frame moves the actor 0.25 along z.
        transform().Translate({0, 0, Input::GetAxis("Vertical") * speed * Time::DeltaTime()});
        // True only in the frame where the button goes down, so one "press" adds one jump.
        if (Input::GetButtonDown("Jump"))
            ++jumps;
    }
    // Takes an int, so a message argument of 12.7 arrives as 12 and takes 100 hit points to 88.
    void ApplyDamage(int damage) {
        hitPoints -= static_cast<float>(damage);
        ++hits;
    }
    Routine Fuse() {
        co_await WaitSeconds{0.2};
        fused = true;
        // Destroys the object that runs this routine, so nothing may use the component after this.
        // The trace reports it as a "destroyed" event.
        world().Destroy(gameObject());
    }
};
// Scene JSON can name the component as "type": "ScenarioActor" only because of this registration.
DZ_REGISTER_COMPONENT(ScenarioActor)

std::vector<std::string> RunLines(const std::string& scenario, int* exitCode = nullptr,
                                  std::string* error = nullptr) {
    // The stream allocates this buffer itself. The pointer and size are reliable only once the
    // stream is flushed or closed, hence the close before the first read, and the caller has to
    // free the buffer after the text is copied out.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&buffer, &size);
    ScenarioResult r = RunScenarioText(scenario, "test scenario", mem);
    std::fclose(mem);
    std::vector<std::string> lines;
    std::istringstream in(std::string(buffer, size));
    std::free(buffer);
    // A final newline ends the last line and does not add an empty one, so lines.back() is the
    // closing line of a run that completed.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Both results are optional. When asked for they are overwritten on each run, so a caller may
    // reuse its variables.
    if (exitCode)
        *exitCode = r.exitCode;
    if (error)
        *error = r.error;
    return lines;
}

// A fragment, not a whole JSON document: callers put "{" before it and go on with a comma and more
// keys. The tag lets a path start at "#Player", and the child gives upward messages somewhere to
// start.
const char* kScene = R"("scene": {"objects": [
    {"name": "Walker", "tag": "Player", "components": [{"type": "ScenarioActor"}],
     "children": [{"name": "Eyes"}]}]})";

// Follows one run through movement, a button, an upward message, a field change and a delayed
// destruction. The axis is 1 for frames 0 and 1 and 0 from frame 2 on, so the walker covers 2 x
// 0.25 = 0.5. The damage is sent to Eyes, which has no receiver, and is taken by its parent
// Walker.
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
    // At least the expected lines and the closing one. Further trace lines may come between them,
    // so the count is not exact, and stopping here keeps the indexing below in range.
    ASSERT_GE(lines.size(), expected.size() + 1) << all;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    const std::string& last = lines.back();
    // Only the start of the closing line is compared, because the hash after it has no fixed
    // expected value. The store's keys come out in alphabetical order, not in the scenario's
    // order, and 2 stays an integer while 1.0 stays a float.
    EXPECT_EQ(
        last.rfind(
            R"({"final":true,"frames":6,"time":0.75,"store":{"Name":"Ann","SelectedLevel":2,"Sound":1.0},"stateHash":")",
            0),
        0u)
        << last;
    // The same file gives the same output.
    EXPECT_EQ(RunLines(scenario), lines);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// "every": 3 over 1 to 7 gives frames 1, 4 and 7, and a range without "every" runs on each of its
// frames. At frame 4 the first entry's probe already sees the hit sent by the second entry: all
// sends come before the frame and all probes after it, and the probes then print in file order.
TEST(ScenarioRunnerTest, FrameRangesRepeatAnEntryInFileOrder) {
    const std::vector<std::string> lines =
        RunLines(std::string("{") + kScene + R"(, "frameTime": 0.25, "frames": 9,
      "timeline": [
        {"frames": [1, 7], "every": 3, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "hits"}]},
        {"frame": 4, "send": {"path": "Walker", "message": "ApplyDamage", "arg": 1},
         "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "hitPoints"}]},
        {"frames": [6, 8], "send": {"path": "Walker", "message": "ApplyDamage", "arg": 1}}
      ]})");
    const std::vector<std::string> expected = {
        R"({"frame":1,"time":0.5,"path":"Walker","component":"ScenarioActor","field":"hits","value":0})",
        R"({"frame":4,"time":1.25,"path":"Walker","component":"ScenarioActor","field":"hits","value":1})",
        R"({"frame":4,"time":1.25,"path":"Walker","component":"ScenarioActor","field":"hitPoints","value":99.0})",
        // The range's send ran before frames 6 and 7 when the probe at 7 reads it.
        R"({"frame":7,"time":2.0,"path":"Walker","component":"ScenarioActor","field":"hits","value":3})",
    };
    // No trace is asked for, so the count is exact: four probes and the closing line.
    ASSERT_EQ(lines.size(), expected.size() + 1) << Joined(lines);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(ScenarioRunnerTest, CursorEnabledStaticsAndReadouts) {
    // The static outlives the world of each run, so it is reset to keep an earlier value from
    // passing for the 3 set below.
    ScenarioActor::rounds = 0;
    int code = 0;
    std::string error;
    const std::vector<std::string> lines = RunLines(R"({"scene": {"objects": [
        {"name": "Walker", "components": [{"type": "ScenarioActor"}]},
        {"name": "Crate", "transform": {"position": [0, 10, 0]}, "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]},
      "frameTime": 0.25, "frames": 8,
      "timeline": [
        {"frame": 1, "cursor": "locked"},
        {"frame": 3, "cursor": "unlocked", "set": {"path": "Walker", "component": "ScenarioActor", "field": "enabled", "value": false}},
        {"frame": 4, "set": {"component": "ScenarioActor", "static": "rounds", "value": 3}},
        {"frame": 5, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "lockedFrames"},
                               {"path": "Walker", "component": "ScenarioActor", "field": "enabled"},
                               {"component": "ScenarioActor", "static": "rounds"},
                               {"path": "Crate", "component": "Rigidbody", "field": "velocity"},
                               {"path": "Crate", "component": "Rigidbody", "field": "angularVelocity"}]}
      ]})",
                                                    &code, &error);
    // Five probes and the closing line. A scenario that fails prints fewer, so the error text is
    // shown with the count.
    ASSERT_EQ(lines.size(), 6u) << error << "\n" << Joined(lines);
    // The cursor is locked before frame 1 and unlocked before frame 3, so frames 1 and 2 count.
    // The actor is also disabled from frame 3 on.
    EXPECT_EQ(
        lines[0],
        R"({"frame":5,"time":1.5,"path":"Walker","component":"ScenarioActor","field":"lockedFrames","value":2})");
    EXPECT_EQ(
        lines[1],
        R"({"frame":5,"time":1.5,"path":"Walker","component":"ScenarioActor","field":"enabled","value":false})");
    // A static belongs to the type, so its probe needs no object and its line has no "path".
    EXPECT_EQ(lines[2], R"({"frame":5,"time":1.5,"component":"ScenarioActor","static":"rounds","value":3})");
    // The scenario wrote to the C++ variable itself, not to a copy held by the runner.
    EXPECT_EQ(ScenarioActor::rounds, 3);
    // Parsed and compared with a loose bound, because the exact speed depends on how physics
    // steps. Free fall for 1.5 s gives about -14.7, and the scene has no ground to stop the crate.
    const nlohmann::json velocity = nlohmann::json::parse(lines[3])["value"];
    ASSERT_TRUE(velocity.is_array()) << lines[3];
    EXPECT_LT(velocity[1].get<float>(), -5.0f) << "1.5 s of falling";
    EXPECT_EQ(nlohmann::json::parse(lines[4])["value"], nlohmann::json::parse("[0.0,0.0,0.0]"));
}

// JSON arguments are converted to each parameter's type: a number, a three-number array to a
// vector, and an object path to a reference. Hit points go 100 + 5 - 10 = 95.
TEST(ScenarioRunnerTest, CallsInvokeOperationsAndReceiversByName) {
    const std::vector<std::string> lines =
        RunLines(std::string("{") + kScene + R"(, "frameTime": 0.125, "frames": 6,
      "timeline": [
        {"frame": 0, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Heal",
                              "args": [5, [0, 7.5, 0], "Walker/Eyes"]}},
        {"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "ApplyDamage", "args": [10]}},
        {"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "DelayedFuse", "args": [0.3]}},
        {"frame": 2, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "hitPoints"},
                               {"path": "Walker", "component": "ScenarioActor", "field": "lastHeal"},
                               {"path": "Walker", "component": "ScenarioActor", "field": "fused"}]},
        {"frame": 3, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "fused"}]}
      ]})");
    ASSERT_EQ(lines.size(), 5u) << Joined(lines);
    EXPECT_EQ(
        lines[0],
        R"({"frame":2,"time":0.375,"path":"Walker","component":"ScenarioActor","field":"hitPoints","value":95.0})");
    EXPECT_EQ(
        lines[1],
        R"({"frame":2,"time":0.375,"path":"Walker","component":"ScenarioActor","field":"lastHeal","value":"7 by Eyes"})");
    // Started before frame 1 at 0.125, the routine's 0.3 s wait ends in frame 3 (0.5).
    EXPECT_EQ(
        lines[2],
        R"({"frame":2,"time":0.375,"path":"Walker","component":"ScenarioActor","field":"fused","value":false})");
    EXPECT_EQ(
        lines[3],
        R"({"frame":3,"time":0.5,"path":"Walker","component":"ScenarioActor","field":"fused","value":true})");
}

TEST(ScenarioRunnerTest, TheSeedDecidesTheRandomDrawsAndTheHash) {
    // Builds the same scenario with only the seed changed, so any difference in output comes from
    // the seed.
    auto run = [](int seed) {
        return RunLines(std::string("{") + kScene + R"(, "seed": )" + std::to_string(seed) + R"(, "frames": 2,
          "timeline": [{"frame": 1, "probe": [{"path": "Walker", "component": "ScenarioActor", "field": "roll"}]}]})");
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3)[0], run(4)[0]);
    // The closing lines can differ only in the hash, since both runs have the same frames, time
    // and store.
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
    // The click's sound event, the probe and the closing line. The sound comes first because it
    // plays during frame 2 and the probe reads after it.
    ASSERT_GE(lines.size(), 3u);
    // Two frames at full deflection (0 and 1; let go before frame 2): 4 u/s x 0.25 s from z = 4.
    EXPECT_EQ(lines[0].substr(0, lines[0].find("\"position\"")),
              R"({"frame":2,"event":"sound","clip":"ui_click","volume":1.0,"pitch":1.0,)");
    EXPECT_NE(lines[1].find(R"("value":[0.0,0.3,5.0])"), std::string::npos) << lines[1];
}

// Each body is joined to kScene, so the scene is good and the fault lies in the body alone. With 3
// frames the valid numbers are 0 to 2, which is why frame 9 and the range 0 to 3 are refused.
// Arguments are numbered from 1 in the messages.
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
        {R"("frames": 3, "timeline": [{"frames": [2, 1], "probe": []}])",
         "the first frame comes after the last"},
        {R"("frames": 3, "timeline": [{"frames": [0, 3], "probe": []}])", "frames 0..3 is outside 0..2"},
        {R"("frames": 3, "timeline": [{"frames": [0, 2], "every": 0, "probe": []}])", "'every' must be"},
        {R"("frames": 3, "timeline": [{"frame": 1, "every": 2}])", "'every' goes with a range"},
        {R"("frames": 3, "timeline": [{"frame": 1, "frames": [1, 2]}])", "an integer 'frame' or a range"},
        {R"("frames": 3, "timeline": [{"frame": 1, "cursor": "free"}])",
         "'cursor' is \"locked\" or \"unlocked\""},
        {R"("frames": 3, "timeline": [{"frame": 1, "probe": [{"component": "ScenarioActor", "static": "wins"}]}])",
         "no static field 'wins'"},
        {R"("frames": 3, "timeline": [{"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Fly"}}])",
         "frame 1: call ScenarioActor.Fly on Walker: ScenarioActor has no operation or receiver named 'Fly'"},
        {R"("frames": 3, "timeline": [{"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Heal", "args": [1]}}])",
         "Heal on Walker: takes 3 arguments, got 1"},
        {R"("frames": 3, "timeline": [{"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Heal", "args": ["lots", [0, 0, 0], null]}}])",
         "argument 1: expected a number"},
        {R"("frames": 3, "timeline": [{"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Heal", "args": [1, [0, 0, 0], "Nobody"]}}])",
         "argument 3: no object at path 'Nobody'"},
        {R"("frames": 3, "timeline": [{"frame": 1, "call": {"path": "Walker", "component": "ScenarioActor", "method": "Fuse", "args": [1]}}])",
         "takes 0 arguments, got 1"},
    };
    for (const Case& c : cases) {
        // Starts at 0, so the 2 expected below has to come from the run.
        int code = 0;
        std::string error;
        RunLines(std::string("{") + kScene + "," + c.body + "}", &code, &error);
        EXPECT_EQ(code, 2) << c.body;
        EXPECT_NE(error.find(c.mention), std::string::npos)
            << "'" << error << "' should mention: " << c.mention;
    }
    int code = 0;
    std::string error;
    // These two fail before any timeline entry matters: one text is not JSON at all, the other
    // names a scene file that does not exist.
    RunLines("{not json", &code, &error);
    EXPECT_EQ(code, 2);
    RunLines(R"({"frames": 1, "scene": "data/scenes/missing.json"})", &code, &error);
    EXPECT_EQ(code, 2);
    EXPECT_NE(error.find("missing.json"), std::string::npos);
}

} // namespace
} // namespace dz
