// One whole frame as the world runs it: systems, component calls, delayed calls, every kind of
// routine wait, removal and the scene load, in one recorded sequence.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dz {
namespace {

std::vector<std::string> order;

class RecordingSystem : public WorldSystem {
public:
    void OnFrameBegin(World&) override { order.push_back("sys:begin"); }
    void OnPhysicsSimulate(World&, float dt) override {
        order.push_back("sys:simulate");
        EXPECT_FLOAT_EQ(dt, Time::FixedDeltaTime());
    }
    void OnPhysicsNotify(World&) override { order.push_back("sys:notify"); }
    void OnAnimate(World&) override { order.push_back("sys:animate"); }
    void OnRender(World&) override { order.push_back("sys:render"); }
    void OnFrameEnd(World&) override { order.push_back("sys:end"); }
    void OnSceneUnload(World&) override { order.push_back("sys:unload"); }
    void OnSceneLoaded(World&) override { order.push_back("sys:loaded"); }
};

class Actor : public Component {
public:
    bool waitStepFromFixed = false;
    bool invokeFromUpdate = false;
    void OnStart() override { order.push_back("start"); }
    void OnFixedStep() override {
        order.push_back("fixed");
        if (waitStepFromFixed) {
            waitStepFromFixed = false;
            StartRoutine(Wait(WaitFixedStep{}, "step-from-fixed"));
        }
    }
    void OnUpdate() override {
        order.push_back("update");
        if (invokeFromUpdate) {
            invokeFromUpdate = false;
            Invoke([] { order.push_back("invoke-made-in-update"); }, 0);
        }
    }
    void OnLateUpdate() override { order.push_back("late"); }
    void OnDestroy() override { order.push_back("destroy"); }

    template <class W> Routine Wait(W wait, std::string what) {
        co_await wait;
        order.push_back(what);
    }
};
DZ_REGISTER_COMPONENT(Actor)

class FrameOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        order.clear();
        world.AddSystem(&system);
        actor = world.CreateObject("Actor").AddComponent<Actor>();
    }
    RecordingSystem system; // outlives the world, which calls it while it is torn down
    World world;
    Actor* actor = nullptr;
};

TEST_F(FrameOrderTest, OneFrameRunsEveryPointInOrder) {
    int loads = 0;
    world.SetSceneLoader([&](World& w, const std::string&) {
        ++loads;
        order.push_back("load");
        w.CreateObject("Fresh");
        return true;
    });
    world.KeepOnSceneLoad(actor->gameObject());
    Ref<GameObject> doomed(&world.CreateObject("Doomed"));
    doomed->AddComponent<Actor>();
    world.Destroy(*doomed);
    actor->StartRoutine(actor->Wait(WaitFixedStep{}, "routine:step"));
    actor->StartRoutine(actor->Wait(WaitFrame{}, "routine:frame"));
    actor->StartRoutine(actor->Wait(WaitSeconds{0.02}, "routine:seconds"));
    actor->StartRoutine(actor->Wait(WaitEndOfFrame{}, "routine:end-of-frame"));
    actor->Invoke([] { order.push_back("invoke"); }, 0.01);
    world.LoadScene("next");
    order.clear();

    world.RunFrame(0.02); // exactly one physics step
    const std::vector<std::string> expected{"sys:begin",
                                            "start",
                                            "start", // 1 (the doomed one too)
                                            "fixed",
                                            "fixed",
                                            "sys:simulate",
                                            "routine:step",
                                            "sys:notify", // 2
                                            "update",
                                            "update", // 3
                                            "invoke",
                                            "routine:frame",
                                            "routine:seconds", // 4
                                            "sys:animate",
                                            "late",
                                            "late", // 5
                                            "sys:render",
                                            "routine:end-of-frame", // 6
                                            "destroy",
                                            "sys:unload",
                                            "load",
                                            "sys:loaded",
                                            "sys:end"}; // 7
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(doomed);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.LiveRoutineCount(), 0u);

    // A scene that fails to load is not announced as loaded.
    world.SetSceneLoader([](World&, const std::string&) { return false; });
    order.clear();
    EXPECT_FALSE(world.LoadSceneNow("broken"));
    EXPECT_EQ(order, (std::vector<std::string>{"sys:unload"}));
}

TEST_F(FrameOrderTest, PhysicsStepWaitsFollowTheStepsNotTheFrames) {
    world.RunFrame(0.01); // started; half a step accumulated, no step yet
    actor->waitStepFromFixed = true;
    RoutineHandle h = actor->StartRoutine(actor->Wait(WaitFixedStep{}, "step-from-outside"));
    order.clear();
    world.RunFrame(0.03); // 0.04 accumulated: two steps
    // The wait begun in the first step's fixed call ends in that same step, right after the
    // simulation; the one begun outside ends in the first step too.
    EXPECT_EQ(order, (std::vector<std::string>{"sys:begin", "fixed", "sys:simulate", "step-from-outside",
                                               "step-from-fixed", "sys:notify", "fixed", "sys:simulate",
                                               "sys:notify", "update", "sys:animate", "late", "sys:render",
                                               "sys:end"}));
    EXPECT_FALSE(h.IsRunning());
    // No steps at time scale 0: such a wait never ends while paused.
    h = actor->StartRoutine(actor->Wait(WaitFixedStep{}, "paused-step"));
    Time::SetTimeScale(0);
    for (int i = 0; i < 5; ++i)
        world.RunFrame(0.02);
    EXPECT_TRUE(h.IsRunning());
    Time::SetTimeScale(1);
    world.RunFrame(0.02);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(FrameOrderTest, DelayedCallsWaitAFrameRepeatOncePerFrameAndHoldWhilePaused) {
    world.RunFrame(0.1);
    int repeats = 0;
    // Due ten times a frame at 0.1 s frames, but a delayed call runs at most once in a frame.
    InvokeHandle fast = actor->Invoke([&] { ++repeats; }, 0.01, 0.01);
    actor->invokeFromUpdate = true;
    actor->StartRoutine(actor->Wait(WaitFrame{}, "routine"));
    order.clear();
    world.RunFrame(0.1); // the delay-0 call made in this frame's update waits for the next frame
    EXPECT_EQ(std::count(order.begin(), order.end(), "invoke-made-in-update"), 0);
    EXPECT_EQ(repeats, 1);
    order.clear();
    world.RunFrame(0.1);
    EXPECT_EQ(repeats, 2);
    auto made = std::find(order.begin(), order.end(), "invoke-made-in-update");
    auto routine = std::find(order.begin(), order.end(), "routine");
    EXPECT_NE(made, order.end());
    EXPECT_EQ(routine, order.end()) << "the frame wait ended in the frame before";
    actor->CancelInvoke(fast);
    // Paused: neither delayed calls nor delayed removals come due.
    int oneShot = 0;
    actor->Invoke([&] { ++oneShot; }, 0.05);
    Ref<GameObject> later(&world.CreateObject("Later"));
    world.Destroy(*later, 0.05);
    Time::SetTimeScale(0);
    for (int i = 0; i < 5; ++i)
        world.RunFrame(0.1);
    EXPECT_EQ(oneShot, 0);
    EXPECT_TRUE(later);
    Time::SetTimeScale(1);
    world.RunFrame(0.1);
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(later);
    EXPECT_EQ(repeats, 2);
}

} // namespace
} // namespace dz
