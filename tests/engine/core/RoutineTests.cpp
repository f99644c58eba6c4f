/*
 * Tests how routines started on a component wait, resume and stop while the test runs the world's
 * frames by hand. Each test starts Runner's coroutines or a delayed call, advances the world, then
 * compares the shared log, a counter or a handle's state with exact values. A started routine runs
 * at once up to its first wait, so ticks already reads 1 before a frame has passed. Log entries
 * carry the frame number, counted from 0 for each test's world, so adding or moving a RunFrame
 * call shifts the expected strings.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

// Lives outside the fixture because Runner's coroutines write to it; SetUp empties it so entries
// do not leak into the next test.
std::vector<std::string> log;

class Runner : public Component {
public:
    int ticks = 0;
    // mark is taken by value so the coroutine keeps its own copy across the wait; a reference to
    // the caller's temporary would dangle by the time the end entry is written.
    Routine WaitThenMark(double seconds, std::string mark) {
        log.push_back(mark + ":begin");
        co_await WaitSeconds{seconds};
        log.push_back(mark + ":end@" + std::to_string(Time::FrameCount()));
    }
    // Ticks before it waits, so CountFrames(3) ticks once at the start and once in each of the
    // next two frames, then ends on its third resume without a tick.
    Routine CountFrames(int n) {
        for (int i = 0; i < n; ++i) {
            ++ticks;
            co_await WaitFrame{};
        }
    }
    Routine Outer() {
        log.push_back("outer:begin");
        co_await CountFrames(3);
        log.push_back("outer:after-sub@" + std::to_string(Time::FrameCount()));
    }
    Routine EndOfFrameTwice() {
        co_await WaitEndOfFrame{};
        log.push_back("eof1@" + std::to_string(Time::FrameCount()));
        co_await WaitEndOfFrame{};
        log.push_back("eof2@" + std::to_string(Time::FrameCount()));
    }
    Routine ZeroWait() {
        co_await WaitSeconds{0};
        log.push_back("zero@" + std::to_string(Time::FrameCount()));
    }
};
DZ_REGISTER_COMPONENT(Runner)

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        obj = &world.CreateObject("R");
        runner = obj->AddComponent<Runner>();
    }
    void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(dt);
    }
    World world;
    GameObject* obj = nullptr;
    Runner* runner = nullptr;
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAndSecondsFollowGameTime) {
    runner->StartRoutine(runner->WaitThenMark(0.5, "w"));
    EXPECT_EQ(log, (std::vector<std::string>{"w:begin"}));
    Frames(4); // game time 0.4
    EXPECT_EQ(log.size(), 1u);
    Frames(1); // 0.5: frame number 4
    EXPECT_EQ(log.back(), "w:end@4");
}

TEST_F(RoutineTest, WaitsInSecondsNeverEndAtTimeScaleZero) {
    runner->StartRoutine(runner->WaitThenMark(0.2, "w"));
    runner->StartRoutine(runner->CountFrames(100));
    Time::SetTimeScale(0);
    // One tick at the start plus one in each of 20 frames gives 21. Once time runs again, frames
    // 20 and 21 add 0.1 each and complete the 0.2 second wait.
    Frames(20);
    EXPECT_EQ(log.size(), 1u) << "paused: the seconds wait must not end";
    EXPECT_EQ(runner->ticks, 21) << "frame waits still resume while paused";
    Time::SetTimeScale(1);
    Frames(2);
    EXPECT_EQ(log.back(), "w:end@21");
}

TEST_F(RoutineTest, ZeroWaitResumesNextFrameAndEndOfFrameWaitsCountFrames) {
    world.RunFrame(0.1); // frame 0
    runner->StartRoutine(runner->ZeroWait());
    runner->StartRoutine(runner->EndOfFrameTwice());
    EXPECT_TRUE(log.empty());
    world.RunFrame(0.1); // frame 1
    EXPECT_EQ(log, (std::vector<std::string>{"zero@1", "eof1@1"}));
    world.RunFrame(0.1);
    EXPECT_EQ(log.back(), "eof2@2");
}

TEST_F(RoutineTest, StopByNameAndByHandle) {
    RoutineHandle a = runner->StartRoutine(runner->CountFrames(100), "Reload");
    RoutineHandle b = runner->StartRoutine(runner->CountFrames(100));
    Frames(2);
    runner->StopRoutine("Reload");
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    // The routine named Reload is stopped by now, so one more frame must add exactly one tick,
    // from b.
    const int before = runner->ticks;
    Frames(1);
    EXPECT_EQ(runner->ticks, before + 1);
    runner->StopRoutine(b);
    EXPECT_FALSE(b.IsRunning());
    EXPECT_EQ(world.LiveRoutineCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheOwnerStopsItsRoutinesSwitchingOffDoesNot) {
    RoutineHandle h = runner->StartRoutine(runner->CountFrames(100));
    runner->SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_EQ(runner->ticks, 3);
    obj->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    obj->SetActive(true);
    Frames(2);
    EXPECT_EQ(runner->ticks, 3) << "a stopped routine never comes back";
}

TEST_F(RoutineTest, ARoutineOnAnotherComponentsMethodBelongsToTheCaller) {
    GameObject& other = world.CreateObject("Other");
    Runner* callee = other.AddComponent<Runner>();
    // The caller owns it: deactivating the callee's object does not stop it...
    RoutineHandle h = runner->StartRoutine(callee->CountFrames(100));
    other.SetActive(false);
    EXPECT_TRUE(h.IsRunning());
    // ...but destroying the component whose method it runs does.
    other.SetActive(true);
    world.Destroy(*callee);
    Frames(1);
    EXPECT_FALSE(h.IsRunning());
    // And deactivating the owner stops the next one.
    GameObject& third = world.CreateObject("Third");
    Runner* callee2 = third.AddComponent<Runner>();
    RoutineHandle h2 = runner->StartRoutine(callee2->CountFrames(100));
    obj->SetActive(false);
    EXPECT_FALSE(h2.IsRunning());
}

TEST_F(RoutineTest, AwaitingASubRoutineResumesWhereItEnds) {
    runner->StartRoutine(runner->Outer());
    EXPECT_EQ(runner->ticks, 1);
    Frames(3); // frames 0,1,2 tick the sub-routine; it ends in frame 2
    EXPECT_EQ(log.back(), "outer:after-sub@2");
}

TEST_F(RoutineTest, StoppingARoutineStopsTheSubRoutineItAwaits) {
    runner->StartRoutine(runner->Outer(), "Outer");
    // The outer routine and the sub-routine it awaits are counted separately, so stopping the
    // outer one by name has to bring the count from 2 to 0.
    EXPECT_EQ(world.LiveRoutineCount(), 2u);
    runner->StopRoutine("Outer");
    EXPECT_EQ(world.LiveRoutineCount(), 0u);
    const int ticks = runner->ticks;
    Frames(2);
    EXPECT_EQ(runner->ticks, ticks);
}

TEST_F(RoutineTest, DelayedCallsRepeatRunWhileInactiveAndStopWithTheirComponent) {
    int fired = 0;
    InvokeHandle h = runner->Invoke([&] { ++fired; }, 0.25, 0.5, "Check");
    EXPECT_TRUE(runner->IsInvoking("Check"));
    obj->SetActive(false);
    // The first call is due at 0.25 and the second at 0.75, so three frames see one call and eight
    // see two.
    Frames(3); // 0.3
    EXPECT_EQ(fired, 1);
    Frames(5); // 0.8
    EXPECT_EQ(fired, 2);
    runner->CancelInvoke(h);
    EXPECT_FALSE(runner->IsInvoking(h));
    runner->Invoke([&] { ++fired; }, 0.3);
    obj->SetActive(true);
    // The 0.3 second call is still pending here; the three frames that follow would reach its time
    // if destroying the object did not drop it.
    world.Destroy(*obj);
    Frames(3);
    EXPECT_EQ(fired, 2);
}

} // namespace
} // namespace dz
