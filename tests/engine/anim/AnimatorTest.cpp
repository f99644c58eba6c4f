/*
 * Tests the animator state machine, the loader that builds its controllers from JSON, and the
 * look-at solver, with no world or scene objects. Clips go into the shared ClipLibrary first,
 * ControllerFromJson then makes a controller whose states name them, and an AnimatorMachine runs
 * it. Update moves time, transitions and events on, while Evaluate writes the blended result into
 * a PoseBlender that must first be resized to the machine's channels. The fixture's clips hold the
 * hips at different constant x values, so one sampled number tells which clips are playing and
 * with what weight.
 */
#include "engine/anim/AnimatorMachine.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/anim/LookAtSolver.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dz {
namespace {

using nlohmann::json;

// A looping clip of length `len` holding "hips" at x = value, moving the root along +z at `walk`
// m/s, with an optional event.
void AddClip(const std::string& name, float value, float len = 1, float walk = 0, json events = json::array(),
             const char* wrap = "loop") {
    // The root's last key is at walk * len, which keeps the speed at `walk` whatever the length:
    // "run" has len 0.5 and walk 6, so its root ends at z = 3. Both hips keys are equal, so the
    // sampled x depends on blend weights and not on time.
    ClipLibrary::Instance().Add(ClipFromJson(
        json{{"name", name},
             {"wrapMode", wrap},
             {"length", len},
             {"tracks",
              json::array(
                  {{{"path", "hips"}, {"position", json::array({{0, value, 0, 0}, {len, value, 0, 0}})}},
                   {{"path", ""}, {"position", json::array({{0, 0, 0, 0}, {len, 0, 0, walk * len}})}}})},
             {"events", events}},
        name));
}

// Gives each test a fresh machine with the four-state controller already set and a pose sized to
// match. Tests drive m by parameters and Update, and read the result through Hips() or the state
// queries.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddClip("idle", 0);
        AddClip("walk", 10, 1, 2);
        AddClip("run", 20, 0.5f, 6);
        // The event sits half way through the 1 s clip, well before the exit time of 0.9 at which
        // the controller leaves Attack.
        AddClip("attack", 30, 1, 0,
                json::array({{{"time", 0.5}, {"function", "ApplyDamage"}, {"float", 12}}}), "once");
        AddClip("die", 40, 1, 0, json::array(), "once");
        // The trigger is tested on the way out of Idle and nowhere else, while Dead is tested from
        // any state. Attack goes back to Idle by exit time alone, without a condition.
        ctl = ControllerFromJson(json::parse(R"({
          "name": "zombie",
          "parameters": [{"name": "Speed", "type": "float"}, {"name": "Attack", "type": "trigger"},
                         {"name": "Dead", "type": "bool"}, {"name": "AttackId", "type": "int"}],
          "layers": [{
            "name": "Base Layer", "defaultState": "Idle",
            "states": [
              {"name": "Idle", "tag": "0", "clip": "idle"},
              {"name": "Move", "tag": "2", "blend": {"parameter": "Speed",
                  "children": [{"clip": "walk", "threshold": 1}, {"clip": "run", "threshold": 3}]}},
              {"name": "Attack", "clip": "attack"},
              {"name": "Die", "clip": "die"}
            ],
            "transitions": [
              {"from": "Idle", "to": "Move", "duration": 0.2, "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.5}]},
              {"from": "Move", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.5}]},
              {"from": "Idle", "to": "Attack", "duration": 0, "conditions": [{"parameter": "Attack", "mode": "if"}]},
              {"from": "Attack", "to": "Idle", "exitTime": 0.9, "duration": 0.1},
              {"from": "Any", "to": "Die", "duration": 0, "conditions": [{"parameter": "Dead", "mode": "if"}]}
            ]}]
        })"),
                                 "zombie.json");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m without
        // checking ctl again.
        ASSERT_NE(ctl, nullptr);
        m.SetController(ctl);
        // Must follow SetController, because the channels come from the clips that the controller
        // uses.
        pose.Resize(m.Channels());
    }
    // Samples the pose without moving time, so a test may call it between any two updates. The
    // channel is searched by path instead of assuming an index. If there is none the result is
    // NaN, which makes an EXPECT_NEAR on it fail.
    float Hips() {
        m.Evaluate(pose);
        for (int i = 0; i < m.Channels().Size(); ++i) {
            if (m.Channels().Key(i).path == "hips") {
                return pose.output[static_cast<size_t>(i)].x;
            }
        }
        return NAN;
    }
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        // The 1e-6 margin absorbs a float sum that ends just below `seconds` and would otherwise
        // cost one step too many: 0.5 s at the default dt gives 30 updates.
        for (float t = 0; t < seconds - 1e-6f; t += dt) {
            m.Update(dt);
        }
    }
    ControllerPtr ctl;
    AnimatorMachine m;
    PoseBlender pose;
};

TEST_F(AnimatorTest, ConditionsStartTimedTransitionsAndStatesReportNameTagAndTime) {
    const int speed = m.ParameterIndex("Speed");
    EXPECT_TRUE(m.CurrentState(0).IsName("Idle"));
    // A state answers to its bare name and also to its layer's name, a dot and its own name.
    EXPECT_TRUE(m.CurrentState(0).IsName("Base Layer.Idle"));
    EXPECT_TRUE(m.CurrentState(0).IsTag("0"));
    m.Update(0.25f);
    EXPECT_NEAR(m.CurrentState(0).normalizedTime, 0.25f, 1e-5f);
    m.SetFloat(speed, 1.0f);
    m.Update(0.0f); // conditions are checked after time moves
    // During a transition CurrentState is still the state being left and NextState the one being
    // entered; the target becomes current when the duration has run out.
    ASSERT_TRUE(m.IsInTransition(0));
    EXPECT_TRUE(m.NextState(0).IsName("Move"));
    // The zero step above started the 0.2 s transition without moving it, so 0.1 s lands exactly
    // on its middle.
    m.Update(0.1f);
    EXPECT_NEAR(Hips(), 5.0f, 1e-3f); // half way from idle (0) to walk (10)
    m.Update(0.1f);
    EXPECT_FALSE(m.IsInTransition(0));
    EXPECT_TRUE(m.CurrentState(0).IsTag("2"));
    EXPECT_NEAR(Hips(), 10.0f, 1e-3f);
    // The 1-D blend: Speed 2 is half way between walk (1) and run (3).
    m.SetFloat(speed, 2.0f);
    m.Update(0.01f);
    EXPECT_NEAR(Hips(), 15.0f, 1e-3f);
    // The length is blended with the same weights as the pose: 0.5 * 1 s of walk + 0.5 * 0.5 s of
    // run = 0.75 s.
    EXPECT_NEAR(m.CurrentState(0).length, 0.75f, 1e-5f);
}

TEST_F(AnimatorTest, TriggersAreConsumedOnceAndExitTimeEndsTheAttack) {
    const int attack = m.ParameterIndex("Attack");
    m.SetTrigger(attack);
    m.Update(0.01f);
    // This transition has duration 0, so a single Update uses the trigger and makes Attack
    // current, with no blending phase in between.
    EXPECT_TRUE(m.CurrentState(0).IsName("Attack"));
    EXPECT_FALSE(m.GetBool(attack)) << "the trigger must be used up";
    int damage = 0;
    float lastArg = 0;
    bool leftAt = false;
    for (int i = 0; i < 120; ++i) {
        m.Update(1.0f / 60.0f);
        // Events() holds the events of the latest Update, so it has to be read after every step;
        // the count of exactly 1 below depends on old events not staying in the list.
        for (const auto& e : m.Events()) {
            damage += e.event->function == "ApplyDamage";
            lastArg = e.event->floatParameter;
        }
        if (!leftAt && m.IsInTransition(0)) {
            leftAt = true;
            // The exit is noticed on the first frame past 0.9. A frame is 1/60 = 0.017 of this 1 s
            // clip, hence the tolerance of 0.02.
            EXPECT_NEAR(m.CurrentState(0).normalizedTime, 0.9f, 0.02f);
        }
    }
    EXPECT_TRUE(leftAt);
    EXPECT_EQ(damage, 1);
    EXPECT_FLOAT_EQ(lastArg, 12.0f);
    EXPECT_TRUE(m.CurrentState(0).IsName("Idle"));
    // Without a new trigger it never attacks again.
    Run(2.0f);
    EXPECT_TRUE(m.CurrentState(0).IsName("Idle"));
    // A trigger set where no transition tests it stays set until one does.
    m.SetFloat(m.ParameterIndex("Speed"), 1);
    Run(0.5f);
    // By now the 0.2 s transition into Move is over, and neither Move's way back to Idle nor the
    // one from Any looks at Attack.
    m.SetTrigger(attack);
    Run(0.5f);
    EXPECT_TRUE(m.GetBool(attack));
}

TEST_F(AnimatorTest, AnyStateTransitionTakesOverOnceAndDoesNotRestartItself) {
    m.SetFloat(m.ParameterIndex("Speed"), 2);
    Run(0.5f);
    m.SetBool(m.ParameterIndex("Dead"), true);
    m.Update(0.01f);
    EXPECT_TRUE(m.CurrentState(0).IsName("Die"));
    Run(0.5f);
    EXPECT_TRUE(m.CurrentState(0).IsName("Die"));
    // Half a second into a 1 s clip is about 0.5. If the Any transition fired again on every
    // frame, the time would stay near 0.
    EXPECT_GT(m.CurrentState(0).normalizedTime, 0.45f) << "Die must not restart while Dead stays set";
    Run(1.0f);
    EXPECT_NEAR(Hips(), 40.0f, 1e-4f); // a non-looping state holds its end
}

TEST_F(AnimatorTest, RootMotionIsHandedOverAndNotWrittenToTheRoot) {
    m.applyRootMotion = true;
    m.SetFloat(m.ParameterIndex("Speed"), 1);
    // Enters Move directly, without the 0.2 s transition from Idle, whose clip has no root motion
    // and would shorten the distance. Speed 1 is walk's threshold, so walk plays alone.
    m.Play("Move");
    glm::vec3 moved(0);
    for (int i = 0; i < 90; ++i) {
        m.Update(1.0f / 60.0f);
        // DeltaPosition is the movement of the last step, so the distance is the sum over the
        // steps.
        moved += m.DeltaPosition();
    }
    // At the loop the root curve jumps from z = 2 back to 0. A plain difference between the last
    // and the first sample would give 1 and not 3, so the step across the loop has to add the part
    // before the end and the part after the start.
    EXPECT_NEAR(moved.z, 3.0f, 1e-3f) << "1.5 s of a 2 m/s walk, across a loop";
    EXPECT_NEAR(moved.x, 0.0f, 1e-5f);
    m.Evaluate(pose);
    for (int i = 0; i < m.Channels().Size(); ++i) {
        if (m.Channels().Key(i).path.empty()) {
            EXPECT_FALSE(pose.Written(i)) << "the root's own curve is root motion, not pose";
        }
    }
    m.applyRootMotion = false;
    m.Update(0.1f);
    EXPECT_EQ(m.DeltaPosition(), glm::vec3(0));
}

TEST(AnimatorLayers, HigherLayerWeightAndMaskOverrideTheBase) {
    AddClip("base", 1);
    ClipLibrary::Instance().Add(ClipFromJson(
        json{{"name", "aim"},
             {"wrapMode", "loop"},
             {"tracks", json::array({{{"path", "hips"}, {"position", json::array({{0, 9, 0, 0}})}},
                                     {{"path", "hips/spine"}, {"position", json::array({{0, 9, 0, 0}})}}})}},
        "aim"));
    ClipLibrary::Instance().Add(ClipFromJson(
        json{{"name", "base2"},
             {"wrapMode", "loop"},
             {"tracks", json::array({{{"path", "hips/spine"}, {"position", json::array({{0, 1, 0, 0}})}}})}},
        "base2"));
    // Parameter x starts at 0.5, half way between "base", whose threshold is left out and counts
    // as 0, and "base2" at 1. The upper layer's clip also moves the hips, but its mask lists just
    // the spine.
    auto ctl = ControllerFromJson(json::parse(R"({"layers": [
        {"states": [{"name": "A", "blend": {"parameter": "x", "children": [{"clip": "base"}, {"clip": "base2", "threshold": 1}]}}]},
        {"name": "Upper", "weight": 0.5, "mask": ["hips/spine"], "states": [{"name": "Aim", "clip": "aim"}]}],
        "parameters": [{"name": "x", "type": "float", "default": 0.5}]})"),
                                  "layers.json");
    ASSERT_NE(ctl, nullptr);
    AnimatorMachine m;
    m.SetController(ctl);
    PoseBlender pose;
    pose.Resize(m.Channels());
    m.Update(0.1f);
    m.Evaluate(pose);
    // hips: only the base (0.5 of clip "base" = 1, the rest to the rest pose 0).
    EXPECT_NEAR(pose.output[0].x, 0.5f, 1e-4f);
    // hips/spine: upper layer takes 0.5 (9), base gets the rest (base2 weight 0.5 at 1 → mean 1).
    int spine = -1;
    for (int i = 0; i < m.Channels().Size(); ++i) {
        spine = m.Channels().Key(i).path == "hips/spine" ? i : spine;
    }
    // Clip "base" has no spine track, so its half of the lower blend counts as the rest value 0:
    // 0.5 * 1 + 0.5 * 0 = 0.5. With the upper layer that makes 4.5 + 0.25 = 4.75.
    EXPECT_NEAR(pose.output[static_cast<size_t>(spine)].x, 0.5f * 9 + 0.5f * (0.5f * 1 + 0.5f * 0), 1e-4f);
    m.SetLayerWeight(1, 1);
    // No Update is needed here: a new layer weight shows in the next Evaluate.
    m.Evaluate(pose);
    EXPECT_NEAR(pose.output[static_cast<size_t>(spine)].x, 9.0f, 1e-4f);
}

TEST(AnimatorData, BadEntriesAreLoggedAndSkipped) {
    LogCapture log;
    auto ctl = ControllerFromJson(json::parse(R"({"parameters": [{"name": "a", "type": "colour"}],
        "layers": [{"states": [{"name": "S", "clip": "no-such-clip"}, {"clip": "idle"}],
                    "transitions": [{"from": "S", "to": "Nowhere"},
                                    {"from": "S", "to": "S", "conditions": [{"parameter": "zz", "mode": "if"}]}]}]})"),
                                  "bad-animator.json");
    ASSERT_NE(ctl, nullptr);
    EXPECT_TRUE(ctl->parameters.empty());
    ASSERT_EQ(ctl->layers.size(), 1u);
    // State S stays although its clip is unknown, since other entries may refer to it by name. The
    // entry without a name is dropped.
    EXPECT_EQ(ctl->layers[0].states.size(), 1u);
    // The second transition goes as a whole because its condition names an unknown parameter.
    // Dropping just the condition would leave a transition with nothing to hold it back.
    EXPECT_TRUE(ctl->layers[0].transitions.empty());
    EXPECT_TRUE(log.Contains("bad-animator.json"));
    // At least one warning for each of the five bad entries: the parameter type, the missing clip,
    // the nameless state, the unknown target state and the unknown condition parameter.
    EXPECT_GE(log.Count(LogLevel::Warning), 5);
    AnimatorMachine m;
    m.SetController(ctl);
    m.Update(0.1f); // a state with no clip plays nothing and does not crash
    EXPECT_EQ(m.ParameterIndex("missing"), -1);
    EXPECT_EQ(ControllerFromJson(json::parse(R"({"layers": []})"), "empty.json"), nullptr);
}

TEST(LookAt, TurnsTheHeadTowardAPointByWeightAndWithinTheClamp) {
    // glm's quaternion constructor takes w first, so this is the identity.
    const glm::quat facing(1, 0, 0, 0); // looking along +z
    const glm::vec3 head(0, 1.7f, 0);
    // Target 45 degrees to the right: full weight looks straight at it, half weight half way.
    const glm::vec3 target = head + glm::vec3(1, 0, 1);
    // Turning the forward axis by the returned rotation gives the direction of the look. A limit
    // of 180 degrees keeps the clamp out of this case.
    const glm::vec3 full = LookAtTurn(facing, head, target, 1.0f, {0, 0, 1}, 180) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(full, glm::normalize(target - head)), 1.0f, 1e-5f);
    const glm::vec3 half = LookAtTurn(facing, head, target, 0.5f, {0, 0, 1}, 180) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::degrees(std::atan2(half.x, half.z)), 22.5f, 1e-3f);
    // Behind the character, a clamp weight of 1 stops the look at 90 degrees from forward.
    const glm::vec3 behind =
        LookAtTurn(facing, head, head + glm::vec3(0.2f, 0, -1), 1.0f, {0, 0, 1}, LookAtMaxAngle(1)) *
        glm::vec3(0, 0, 1);
    // Rounding can push z just outside -1 to 1, where acos returns NaN, hence the clamp.
    EXPECT_NEAR(glm::degrees(std::acos(glm::clamp(behind.z, -1.0f, 1.0f))), 90.0f, 1e-2f);
    // The target's small offset of 0.2 along x decides the side: the full turn would be about 169
    // degrees toward +x, so the turn cut off at 90 must point along +x. A target exactly behind
    // would favour neither side.
    EXPECT_GT(behind.x, 0.9f);
    // Looking down at a point below.
    const glm::vec3 down = LookAtTurn(facing, head, {0, 0, 1.7f}, 1.0f, {0, 0, 1}, 180) * glm::vec3(0, 0, 1);
    // The target is a point and not an offset: from the head at y = 1.7 the way to it is (0, -1.7,
    // 1.7), which is 45 degrees down.
    EXPECT_NEAR(glm::degrees(std::asin(-down.y)), 45.0f, 1e-3f);
    // Zero weight or a target on the bone leaves it.
    EXPECT_EQ(LookAtTurn(facing, head, target, 0, {0, 0, 1}, 180), facing);
    // A target on the bone has no direction that could be normalised, so the input rotation has to
    // come back unchanged.
    EXPECT_EQ(LookAtTurn(facing, head, head, 1, {0, 0, 1}, 180), facing);
}

} // namespace
} // namespace dz
