// Routines that end themselves, end with their object in the middle of a frame, or are left
// behind by a scene load.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

std::vector<std::string> trail;

std::string At(const std::string& what) {
    return what + "@" + std::to_string(Time::FrameCount());
}

class Worker : public Component {
public:
    std::string label = "w";
    RoutineHandle awaited;
    bool restartOnDestroy = false;

    Routine Loop() {
        while (true) {
            trail.push_back(At(label + ":tick"));
            co_await WaitFrame{};
        }
    }
    // Ends itself by name on its third pass; what follows the stop up to the next wait still runs.
    Routine StopsItself() {
        for (int pass = 1;; ++pass) {
            trail.push_back(At(label + ":pass" + std::to_string(pass)));
            if (pass == 3) {
                StopRoutine("Self");
                trail.push_back(At(label + ":after-stop"));
            }
            co_await WaitFrame{};
        }
    }
    // Asks for its own object's removal, then keeps waiting: it must never come back.
    Routine DestroysItsObject() {
        co_await WaitFrame{};
        world().Destroy(gameObject());
        trail.push_back(At(label + ":asked"));
        co_await WaitFrame{};
        trail.push_back(At(label + ":came-back"));
    }
    Routine WaitsFor() {
        co_await awaited;
        trail.push_back(At(label + ":released"));
    }
    void OnDestroy() override {
        if (restartOnDestroy)
            StartRoutine(Loop());
    }
};
DZ_REGISTER_COMPONENT(Worker)

class RoutineLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { trail.clear(); }
    Worker& Make(const std::string& name) {
        Worker* w = world.CreateObject(name).AddComponent<Worker>();
        w->label = name;
        return *w;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(0.02);
    }
    World world;
};

TEST_F(RoutineLifetimeTest, ARoutineStoppingItselfByNameEndsAtItsNextWaitAndReleasesItsWaiter) {
    Worker& a = Make("a");
    RoutineHandle self = a.StartRoutine(a.StopsItself(), "Self");
    Worker& b = Make("b");
    b.awaited = self;
    b.StartRoutine(b.WaitsFor());
    Frames(3); // passes 2 and 3 run in frames 0 and 1; frame 2 has nothing left of it
    EXPECT_EQ(trail, (std::vector<std::string>{"a:pass1@0", "a:pass2@0", "a:pass3@1", "a:after-stop@1",
                                               "b:released@1"}));
    EXPECT_FALSE(self.IsRunning());
    EXPECT_EQ(world.LiveRoutineCount(), 0u);
}

TEST_F(RoutineLifetimeTest, ARoutineDestroyingItsOwnObjectNeverResumesAfterTheFrameEnd) {
    Worker& a = Make("a");
    Ref<GameObject> obj(&a.gameObject());
    RoutineHandle h = a.StartRoutine(a.DestroysItsObject());
    Frames(3);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(trail, (std::vector<std::string>{"a:asked@0"}));
}

TEST_F(RoutineLifetimeTest, RemovingOneObjectStopsExactlyTheRoutinesTiedToIt) {
    // a runs its own loop and one on b's method; c runs its own. Removing b stops only the
    // routine that runs b's method; a routine that b's OnDestroy starts on b goes with b too.
    Worker& a = Make("a");
    Worker& b = Make("b");
    Worker& c = Make("c");
    b.label = "b-by-a";
    RoutineHandle own = a.StartRoutine(a.Loop());
    RoutineHandle onB = a.StartRoutine(b.Loop());
    RoutineHandle third = c.StartRoutine(c.Loop());
    b.restartOnDestroy = true;
    world.Destroy(b.gameObject());
    Frames(1);
    EXPECT_TRUE(own.IsRunning());
    EXPECT_FALSE(onB.IsRunning());
    EXPECT_TRUE(third.IsRunning());
    EXPECT_EQ(world.LiveRoutineCount(), 2u) << "the routine started in OnDestroy went with its object";
    // a's own loop is still tied to a after the routine on b's method went.
    world.Destroy(a);
    Frames(1);
    EXPECT_FALSE(own.IsRunning());
    EXPECT_TRUE(third.IsRunning());
    EXPECT_EQ(world.LiveRoutineCount(), 1u);
}

TEST_F(RoutineLifetimeTest, ASceneLoadStopsTheUnloadedObjectsRoutinesAndReleasesKeptWaiters) {
    world.SetSceneLoader([](World&, const std::string&) { return true; });
    Worker& gone = Make("gone");
    Worker& kept = Make("kept");
    world.KeepOnSceneLoad(kept.gameObject());
    RoutineHandle doomed = gone.StartRoutine(gone.Loop());
    RoutineHandle survivor = kept.StartRoutine(kept.Loop());
    kept.awaited = doomed;
    kept.StartRoutine(kept.WaitsFor());
    world.LoadScene("next");
    Frames(1); // frame 0: both tick, then the load
    EXPECT_FALSE(doomed.IsRunning());
    EXPECT_TRUE(survivor.IsRunning());
    EXPECT_EQ(world.LiveRoutineCount(), 1u);
    EXPECT_EQ(trail.back(), "kept:released@0")
        << "the waiter carries on where the routine it waited for ended";
    trail.clear();
    Frames(1);
    EXPECT_EQ(trail, (std::vector<std::string>{"kept:tick@1"}));
}

} // namespace
} // namespace dz
