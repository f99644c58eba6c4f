/*
 * Tests the player that runs clips by name, blends them by weight and layer, and reports the
 * events they pass. Clips are built from JSON in memory and added to a ClipPlayer; a test that
 * samples then sizes a PoseBlender to the player's channels, which must happen after the last clip
 * is added. Play, CrossFade, CrossFadeQueued and Blend start states, Advance moves their times and
 * weights and collects events, and Evaluate writes the weighted sum into the pose. Many clips hold
 * a bone at a constant, so that the sampled value shows the weights directly.
 */
#include "engine/anim/ClipPlayer.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace dz {
namespace {

using nlohmann::json;

// A clip moving "arm" along x from 0 at t=0 to 10 at t=1 (length 1), with optional events.
ClipPtr Ramp(const std::string& name, float from = 0, float to = 10, json events = json::array()) {
    // The clip gives no length, so it follows from the last key, 1 s. With `from` equal to `to`
    // the arm stands still and its x depends on weights alone.
    return ClipFromJson(
        json{{"name", name},
             {"tracks",
              json::array({{{"path", "arm"}, {"position", json::array({{0, from, 0, 0}, {1, to, 0, 0}})}}})},
             {"events", events}},
        name);
}

// A player together with a pose laid out for its channels. Call Sync after the last AddClip and
// before ArmX, because the pose is indexed by the player's channel numbers.
struct Rig {
    ClipPlayer player;
    PoseBlender pose;
    void Sync() { pose.Resize(player.Channels()); }
    // Two looping clips holding arm x at constant values, the first one playing.
    void TwoLooping(const char* a, float xa, const char* b, float xb) {
        player.AddClip(Ramp(a, xa, xa));
        player.AddClip(Ramp(b, xb, xb));
        Sync();
        // Indices 0 and 1 are right just for a player that had no clips before. Looping keeps both
        // states from ending in the middle of a fade.
        player.StateAt(0).wrapMode = WrapMode::Loop;
        player.StateAt(1).wrapMode = WrapMode::Loop;
        player.Play(a);
    }
    // x of "arm"'s position after evaluating, or NaN when the channel is not written.
    float ArmX() {
        player.Evaluate(pose);
        for (int i = 0; i < player.Channels().Size(); ++i) {
            const auto& k = player.Channels().Key(i);
            // One path can have a channel for each animated property, so the path alone would not
            // be enough to pick the position.
            if (k.path == "arm" && k.property == CurveProperty::Position) {
                // Tells a channel that no state drives from one that is driven to 0; the number
                // left in the output would not show the difference.
                return pose.Written(i) ? pose.output[static_cast<size_t>(i)].x : NAN;
            }
        }
        return NAN;
    }
};

TEST(ClipPlayer, SamplesAtAndBetweenKeysForEachWrapMode) {
    struct Case {
        WrapMode mode;
        float time;
        float expected;
        bool playingAfter;
    };
    // Worked rows: Loop at 3.75 wraps to 0.75, x = 7.5. PingPong at 1.25 is on its way back at 2 -
    // 1.25 = 0.75, also 7.5, and at 2.25 it runs forward again at 0.25, x = 2.5. Once and
    // ClampForever give the same pose past the end, and differ in whether the state still counts
    // as playing.
    const Case cases[] = {
        {WrapMode::Once, 0.25f, 2.5f, true},         {WrapMode::Once, 1.0f, 10.0f, false},
        {WrapMode::Once, 1.6f, 10.0f, false},        {WrapMode::Loop, 0.5f, 5.0f, true},
        {WrapMode::Loop, 1.25f, 2.5f, true},         {WrapMode::Loop, 3.75f, 7.5f, true},
        {WrapMode::PingPong, 0.75f, 7.5f, true},     {WrapMode::PingPong, 1.25f, 7.5f, true},
        {WrapMode::PingPong, 2.25f, 2.5f, true},     {WrapMode::ClampForever, 0.5f, 5.0f, true},
        {WrapMode::ClampForever, 4.0f, 10.0f, true},
    };
    for (const auto& c : cases) {
        Rig r;
        const int s = r.player.AddClip(Ramp("a"));
        r.Sync();
        r.player.StateAt(s).wrapMode = c.mode;
        ASSERT_TRUE(r.player.Play("a"));
        r.player.Advance(c.time);
        // For Once at 1.6 the state has already ended, yet its last pose is still expected from
        // the evaluation that follows the ending step.
        EXPECT_NEAR(r.ArmX(), c.expected, 1e-4f) << WrapModeName(c.mode) << " t=" << c.time;
        EXPECT_EQ(r.player.IsPlaying("a"), c.playingAfter) << WrapModeName(c.mode) << " t=" << c.time;
    }
}

TEST(ClipPlayer, RotationKeysSlerpAndEulerKeysFollowEngineOrder) {
    // The rotation keys hold a time and three Euler angles in degrees, here a turn of 90 about y
    // over 2 s.
    auto clip = ClipFromJson(
        json{{"tracks",
              json::array({{{"path", ""}, {"rotation", json::array({{0, 0, 0, 0}, {2, 0, 90, 0}})}}})}},
        "rot");
    ASSERT_EQ(clip->curves.size(), 1u);
    const glm::vec4 v = clip->curves[0].Evaluate(1.0f);
    // The curve returns the quaternion as x, y, z, w, while glm's constructor wants w first.
    // Passing the values straight through would give a different rotation.
    const glm::quat q(v.w, v.x, v.y, v.z);
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4f); // 45 degrees toward +x
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(clip->length, 2.0f, 1e-6f);
}

TEST(ClipPlayer, NegativeSpeedPlaysBackwardAndOnceStopsAtTheStart) {
    Rig r;
    const int s = r.player.AddClip(Ramp("a"));
    r.Sync();
    r.player.StateAt(s).speed = -1;
    r.player.Play("a");
    // Backward play has to begin at the end of the clip: 1 - 0.25 = 0.75 s, so x = 7.5 after the
    // next step.
    r.player.SetTime(s, 1.0f);
    r.player.Advance(0.25f);
    EXPECT_NEAR(r.ArmX(), 7.5f, 1e-4f);
    EXPECT_NEAR(r.player.StateAt(s).NormalizedTime(), 0.75f, 1e-5f);
    // This would take the time to -0.25. Once holds it at 0 and ends the state, the mirror image
    // of running past the end.
    r.player.Advance(1.0f);
    EXPECT_NEAR(r.ArmX(), 0.0f, 1e-4f);
    EXPECT_FALSE(r.player.IsPlaying("a"));
}

TEST(ClipPlayer, CrossFadeRampsWeightsLinearlyAndStopsTheFadedOut) {
    Rig r;
    r.TwoLooping("a", 0, "b", 10);
    r.player.CrossFade("b", 0.4f);
    // 0.1 s of a 0.4 s fade is a quarter, so b weighs 0.25 and a 0.75, and x = 0.25 * 10 = 2.5.
    // The two weights keep adding up to 1 while the fade runs.
    r.player.Advance(0.1f);
    EXPECT_NEAR(r.player.State("a")->weight, 0.75f, 1e-5f);
    EXPECT_NEAR(r.player.State("b")->weight, 0.25f, 1e-5f);
    EXPECT_NEAR(r.ArmX(), 2.5f, 1e-4f);
    r.player.Advance(0.2f);
    EXPECT_NEAR(r.ArmX(), 7.5f, 1e-4f);
    // 0.5 s in total overshoots the 0.4 s fade: b's weight stops at 1, and a is switched off
    // instead of playing on at weight 0.
    r.player.Advance(0.2f);
    EXPECT_NEAR(r.ArmX(), 10.0f, 1e-4f);
    EXPECT_FALSE(r.player.IsPlaying("a"));
    EXPECT_TRUE(r.player.IsPlaying("b"));
    // With no duration the default 0.3 s is used.
    r.player.CrossFade("a");
    r.player.Advance(0.15f);
    EXPECT_NEAR(r.player.State("a")->weight, 0.5f, 1e-5f);
}

TEST(ClipPlayer, BlendMovesOneStateWithoutTouchingOthers) {
    Rig r;
    r.TwoLooping("idle", 0, "turn", 10);
    r.player.Blend("turn", 0.5f, 0.2f);
    r.player.Advance(0.1f);
    EXPECT_NEAR(r.player.State("turn")->weight, 0.25f, 1e-5f);
    // 0.3 s in total, longer than the 0.2 s blend, so the weight must stop at its target of 0.5.
    r.player.Advance(0.2f);
    EXPECT_NEAR(r.player.State("turn")->weight, 0.5f, 1e-5f);
    EXPECT_NEAR(r.player.State("idle")->weight, 1.0f, 1e-5f);
    // Same layer, weights 1 + 0.5: normalised to 2/3 and 1/3.
    EXPECT_NEAR(r.ArmX(), 10.0f / 3.0f, 1e-4f);
}

TEST(ClipPlayer, QueuedCrossFadeWaitsForTheLayerOrPlaysNowFromTheStart) {
    Rig r;
    r.player.AddClip(Ramp("fire", 0, 0));
    r.player.AddClip(Ramp("idle", 10, 10));
    r.Sync();
    // "fire" keeps its own mode and ends after 1 s, which is what the queue waits for; "idle" must
    // loop to be still playing at the end of this part.
    r.player.State("idle")->wrapMode = WrapMode::Loop;
    r.player.Play("fire");
    r.player.CrossFadeQueued("idle", 0.2f);
    r.player.Advance(0.5f);
    // A queued state does not count as playing until its fade starts.
    EXPECT_FALSE(r.player.IsPlaying("idle"));
    EXPECT_NEAR(r.ArmX(), 0.0f, 1e-5f);
    r.player.Advance(0.5f); // fire ends: the queued fade starts
    EXPECT_TRUE(r.player.IsPlaying("idle"));
    r.player.Advance(0.1f);
    EXPECT_NEAR(r.ArmX(), 5.0f, 1e-4f); // half way in; the rest pose holds the other half
    r.player.Advance(0.2f);
    EXPECT_NEAR(r.ArmX(), 10.0f, 1e-4f);
    EXPECT_TRUE(r.player.IsPlaying("idle"));

    // Play-now restarts a playing clip from time 0 as a copy that fades in over the old one.
    Rig p;
    const int a = p.player.AddClip(Ramp("attack"));
    p.Sync();
    p.player.Play("attack");
    p.player.Advance(0.5f);
    // The copy is a second state that goes by the same name, so two times of one clip can be
    // blended with each other.
    p.player.CrossFadeQueued("attack", 0.2f, QueueMode::PlayNow);
    p.player.Advance(0.1f);
    // Old copy at t=0.6 weight 0.5 (x=6), new at t=0.1 weight 0.5 (x=1).
    EXPECT_NEAR(p.ArmX(), 3.5f, 1e-3f);
    p.player.Advance(0.1f);
    // The 0.2 s fade is complete, so the copy alone counts: it is at t = 0.2, x = 2.
    EXPECT_NEAR(p.ArmX(), 2.0f, 1e-3f);
    // Asking by name also finds the copy, whereas index a still means the original state.
    EXPECT_TRUE(p.player.IsPlaying("attack"));
    EXPECT_FALSE(p.player.StateAt(a).enabled); // the original faded out
    // The copy would reach 1.2 s, past the end of its 1 s clip. The call without a name then
    // confirms that no state is left running.
    p.player.Advance(1.0f);
    EXPECT_FALSE(p.player.IsPlaying("attack"));
    EXPECT_FALSE(p.player.IsPlaying());
}

TEST(ClipPlayer, HigherLayerTakesItsWeightFirstAndMixingLimitsToSubTree) {
    auto body = ClipFromJson(
        json{{"tracks",
              json::array({{{"path", "hips"}, {"position", json::array({{0, 1, 0, 0}})}},
                           {{"path", "hips/spine"}, {"position", json::array({{0, 1, 0, 0}})}},
                           {{"path", "hips/spine/head"}, {"position", json::array({{0, 1, 0, 0}})}}})}},
        "body");
    auto aim = ClipFromJson(
        json{{"tracks",
              json::array({{{"path", "hips"}, {"position", json::array({{0, 5, 0, 0}})}},
                           {{"path", "hips/spine"}, {"position", json::array({{0, 5, 0, 0}})}},
                           {{"path", "hips/spine/head"}, {"position", json::array({{0, 5, 0, 0}})}}})}},
        "aim");
    // At weight 1 the upper layer hides the walk on the spine and below. At 0.5 the walk gets the
    // remainder: 0.5 * 5 + 0.5 * 1 = 3.
    for (float aimWeight : {1.0f, 0.5f}) {
        ClipPlayer player;
        player.AddClip(body, "walk");
        const int a = player.AddClip(aim, "aim");
        player.SetLayer(a, 5);
        // The path covers the spine and what hangs below it, so the head follows "aim" too, while
        // the hips stay with "walk".
        player.AddMixingPath("aim", "hips/spine");
        PoseBlender pose;
        pose.Resize(player.Channels());
        player.StateAt(0).wrapMode = WrapMode::Loop;
        player.StateAt(a).wrapMode = WrapMode::Loop;
        player.Play("walk");
        // A duration of 0 sets the weight at once. Blend also starts the state, so no Play is
        // needed.
        player.Blend("aim", aimWeight, 0);
        player.Advance(0.1f);
        player.Evaluate(pose);
        const float spine = aimWeight * 5 + (1 - aimWeight) * 1;
        // Outputs 0, 1 and 2 are hips, spine and head, in the order of the clip's tracks.
        EXPECT_NEAR(pose.output[0].x, 1.0f, 1e-5f) << "hips is outside the aim sub-tree";
        EXPECT_NEAR(pose.output[1].x, spine, 1e-5f);
        EXPECT_NEAR(pose.output[2].x, spine, 1e-5f);
    }
    // A playing higher layer at weight 1 leaves nothing to the lower layer; a non-recursive
    // mixing path keeps only that transform.
    ClipPlayer player;
    player.AddClip(body, "walk");
    const int a = player.AddClip(aim, "aim");
    player.SetLayer(a, 1);
    player.AddMixingPath("aim", "hips/spine", false);
    PoseBlender pose;
    pose.Resize(player.Channels());
    player.Play("walk");
    // Play leaves other layers alone, so "walk" goes on underneath and can still drive the head.
    player.Play("aim");
    // A zero step keeps both states at time 0; neither was set to loop here, so a longer one could
    // end them.
    player.Advance(0.0f);
    player.Evaluate(pose);
    EXPECT_NEAR(pose.output[1].x, 5.0f, 1e-5f);
    EXPECT_NEAR(pose.output[2].x, 1.0f, 1e-5f);
}

TEST(ClipPlayer, UntouchedWeightGoesToTheRestPoseAndUnplayedChannelsAreNotWritten) {
    Rig r;
    r.player.AddClip(Ramp("a", 10, 10));
    r.Sync();
    // Set after Sync, because the rest array has no entry for the channel before the pose has been
    // resized.
    r.pose.rest[0] = glm::vec4(2, 0, 0, 0);
    r.player.Blend("a", 0.25f, 0);
    r.player.Advance(0.1f);
    // 2.5 from the clip plus 1.5 from the rest pose makes 4. The share that no state claims is not
    // spread over the playing ones.
    EXPECT_NEAR(r.ArmX(), 0.25f * 10 + 0.75f * 2, 1e-5f);
    r.player.StopAll();
    EXPECT_TRUE(std::isnan(r.ArmX()));
}

// One run of a 1 s clip: play starts at startTime with the given speed, and each entry of steps is
// the time passed to one Advance call, so a large entry stands for a long frame.
struct EventCase {
    const char* label;
    WrapMode mode;
    float speed;
    float startTime;
    std::vector<float> steps;
    int expected; // calls of the event at 0.5 s
};

TEST(ClipPlayer, EventsFireOncePerPassIncludingSkippedFramesLoopsAndBackwardPlay) {
    // Marks passed, in running time: four loop steps of 0.7 reach 2.8 and pass 0.5, 1.5 and 2.5; a
    // single step of 1.8 passes 0.5 and 1.5. Ping-pong reaches 1.6 and meets the mark at 0.5 going
    // out and at 1.5 coming back. A step that ends exactly on the mark must not count it again in
    // the step that follows.
    const EventCase cases[] = {
        {"small steps", WrapMode::Once, 1, 0, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 1},
        {"frame jumps over the mark", WrapMode::Once, 1, 0, {0.1f, 0.8f}, 1},
        {"landing exactly on the mark", WrapMode::Once, 1, 0, {0.5f, 0.1f}, 1},
        {"loop, three passes", WrapMode::Loop, 1, 0, {0.7f, 0.7f, 0.7f, 0.7f}, 3},
        {"loop, one frame over two marks", WrapMode::Loop, 1, 0, {1.8f}, 2},
        {"backward", WrapMode::Once, -1, 1, {0.3f, 0.3f, 0.3f, 0.3f}, 1},
        {"ping-pong both ways", WrapMode::PingPong, 1, 0, {0.4f, 0.4f, 0.4f, 0.4f}, 2},
        {"clamp holds, no repeat", WrapMode::ClampForever, 1, 0, {0.6f, 0.6f, 5.0f}, 1},
        {"speed zero never passes", WrapMode::Loop, 0, 0.2f, {1, 1}, 0},
    };
    for (const auto& c : cases) {
        // No pose is needed: events come from Advance alone, without an Evaluate.
        ClipPlayer player;
        const int s = player.AddClip(
            Ramp("a", 0, 10, json::array({{{"time", 0.5}, {"function", "Hit"}, {"float", 2.5}}})));
        player.StateAt(s).wrapMode = c.mode;
        player.StateAt(s).speed = c.speed;
        player.Play("a");
        player.SetTime(s, c.startTime);
        int count = 0;
        for (float dt : c.steps) {
            player.Advance(dt);
            // The list covers the last Advance, so it is read inside the loop. A step over two
            // marks puts the same event in it twice.
            for (const auto& e : player.Events()) {
                EXPECT_EQ(e.event->function, "Hit");
                EXPECT_TRUE(e.event->hasFloat);
                EXPECT_FLOAT_EQ(e.event->floatParameter, 2.5f);
                ++count;
            }
        }
        EXPECT_EQ(count, c.expected) << c.label;
    }
}

TEST(ClipPlayer, AStateBlendedToZeroWeightFiresNoEvents) {
    ClipPlayer player;
    const int s = player.AddClip(Ramp("a", 0, 10, json::array({{{"time", 0.5}, {"function", "Step"}}})));
    player.StateAt(s).wrapMode = WrapMode::Loop;
    player.Blend("a", 0.0f, 0.0f);
    // Weight 0 does not stop the state: its time runs on, and just the events are held back.
    ASSERT_TRUE(player.IsPlaying("a"));
    int count = 0;
    for (int i = 0; i < 30; ++i) {
        player.Advance(0.1f);
        count += static_cast<int>(player.Events().size());
    }
    EXPECT_EQ(count, 0);
    // The count is not reset. The first 3 s must add nothing, and the next 3 s, three passes of
    // the mark, must add exactly 3.
    player.Blend("a", 1.0f, 0.5f);
    for (int i = 0; i < 30; ++i) {
        player.Advance(0.1f);
        count += static_cast<int>(player.Events().size());
    }
    EXPECT_EQ(count, 3);
}

TEST(ClipPlayer, EventsAtTheStartAndEndFireWhenPlayBeginsAndEnds) {
    ClipPlayer player;
    player.AddClip(Ramp(
        "a", 0, 10, json::array({{{"time", 0}, {"function", "Begin"}}, {{"time", 1}, {"function", "End"}}})));
    std::vector<std::string> calls;
    player.Play("a");
    // 0.25 is exact in binary, so the fourth step lands on 1.0 itself, where "End" sits. The last
    // two steps check that a finished clip does not report it again.
    for (int i = 0; i < 6; ++i) {
        player.Advance(0.25f);
        for (const auto& e : player.Events()) {
            calls.push_back(e.event->function);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"Begin", "End"}));
}

TEST(ClipPlayer, BadClipDataIsLoggedAndSkipped) {
    LogCapture log;
    auto clip = ClipFromJson(
        json{{"wrapMode", "sideways"},
             {"length", -2},
             {"tracks",
              json::array(
                  {{{"path", "a"}, {"position", json::array({{0, 1, 2}, {0.5, 1, 2, 3}, {0.2, 0, 0, 0}})}}})},
             {"curves", json::array({{{"property", "nofield"}, {"keys", json::array()}}})},
             {"events", json::array({{{"time", "soon"}, {"function", "X"}}})}},
        "bad.json");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->wrapMode, WrapMode::Once);
    ASSERT_EQ(clip->curves.size(), 1u);
    // The first key has three numbers where four are needed, and the third goes back in time from
    // 0.5 to 0.2, so just the middle one stays.
    EXPECT_EQ(clip->curves[0].times.size(), 1u);
    // The negative length is refused, and the clip still gets a usable one above 0.
    EXPECT_GT(clip->length, 0.0f);
    EXPECT_TRUE(clip->events.empty());
    EXPECT_TRUE(log.Contains("bad.json"));
    // A bad entry costs a warning and not the clip. ClipFromJson returns null when the top level
    // is no object at all, as for the array below.
    EXPECT_GE(log.Count(LogLevel::Warning), 5);
    EXPECT_EQ(ClipFromJson(json::array(), "arr.json"), nullptr);
}

} // namespace
} // namespace dz

namespace dz {
namespace {

// A clip file may name the layer its states start on: a short stab over a looping sway on the
// same bone takes over while it plays and hands the bone back to the loop when it ends.
TEST(ClipPlayer, AClipsLayerPutsItsStatesOverALoopBelow) {
    Rig r;
    r.player.AddClip(Ramp("sway", 2, 2));
    // Kept in a variable because the end of the test changes its layer field and parses it again.
    // The last key makes the clip 0.5 s long.
    json stab = {{"name", "stab"},
                 {"layer", 1},
                 {"tracks", json::array({{{"path", "arm"},
                                          {"position", json::array({{0, 7, 0, 0}, {0.5, 7, 0, 0}})}}})}};
    r.player.AddClip(ClipFromJson(stab, "stab.json"));
    r.Sync();
    r.player.State("sway")->wrapMode = WrapMode::Loop;
    EXPECT_EQ(r.player.State("stab")->layer, 1);
    EXPECT_EQ(r.player.State("sway")->layer, 0);
    r.player.Play("sway");
    r.player.Advance(0.1f);
    EXPECT_FLOAT_EQ(r.ArmX(), 2);
    r.player.Play("stab"); // another layer: the sway keeps playing under it
    r.player.Advance(0.1f);
    EXPECT_TRUE(r.player.IsPlaying("sway"));
    // The stab has the full weight on the higher layer, so nothing is left for the sway's 2.
    EXPECT_FLOAT_EQ(r.ArmX(), 7);
    // The stab would now be at 0.6 s, past its end at 0.5.
    r.player.Advance(0.5f);
    // The result is dropped: the step that ends a state can still be followed by its last pose, so
    // the arm is checked one step later, when the sway alone holds it.
    r.ArmX();
    r.player.Advance(0.1f);
    EXPECT_FALSE(r.player.IsPlaying("stab"));
    EXPECT_FLOAT_EQ(r.ArmX(), 2);

    // Starts here so that the count of 3 below covers just the bad layers.
    LogCapture log;
    // A negative number, a fraction and a string: each clip still loads, on layer 0, with one
    // warning.
    for (json bad : {json(-1), json(1.5), json("top")}) {
        stab["layer"] = bad;
        EXPECT_EQ(ClipFromJson(stab, "bad.json")->layer, 0) << bad.dump();
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains("bad.json: field layer is not a whole number from 0 to 1000; using 0"));
}

} // namespace
} // namespace dz
