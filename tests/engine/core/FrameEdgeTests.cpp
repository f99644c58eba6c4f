// The frame and the object model where game code changes the world from inside a call: a message
// sent from a receiver, removal and deactivation from frame calls and receivers, two scene loads
// in a frame, clones of clones and clones under an inactive parent.
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace dz {
namespace {

std::vector<std::string> seen;

class Probe : public Component {
public:
    std::string label = "p";
    // Set by a test: what this probe does when it gets "Hit" or its every-frame call.
    Ref<GameObject> relayTo;     // on "Hit": broadcast "Ping" through this object first
    Ref<GameObject> removeOnHit; // on "Hit": ask for that object's removal
    std::vector<Ref<GameObject>> deactivateOnUpdate;
    Ref<GameObject> activateOnUpdate;
    Ref<GameObject> removeNowOnUpdate; // removed at once, inside the every-frame call
    Ref<GameObject> self;              // a reference inside a template
    Ref<Probe> partner;                // another one inside a template
    int counter = 0;

    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("label", &Probe::label).Field("self", &Probe::self).Field("partner", &Probe::partner);
        t.Field("counter", &Probe::counter);
        t.InternalRef(&Probe::relayTo)
            .InternalRef(&Probe::removeOnHit)
            .InternalRef(&Probe::deactivateOnUpdate);
        t.InternalRef(&Probe::activateOnUpdate).InternalRef(&Probe::removeNowOnUpdate);
        t.Message("Hit", &Probe::Hit);
        t.Message("Ping", &Probe::Ping);
        t.Message("Count", &Probe::Count);
    }
    void Count(int n) { counter = n; }
    void Hit(float amount) {
        seen.push_back(label + ":hit" + std::to_string(static_cast<int>(amount)));
        if (GameObject* o = relayTo.Get())
            SendMessage(*o, "Ping", {}, Delivery::Broadcast);
        if (GameObject* o = removeOnHit.Get())
            world().Destroy(*o);
    }
    void Ping() { seen.push_back(label + ":ping"); }
    void OnCreate() override { seen.push_back(label + ":create"); }
    void OnEnable() override { seen.push_back(label + ":enable"); }
    void OnDisable() override { seen.push_back(label + ":disable"); }
    void OnStart() override { seen.push_back(label + ":start"); }
    void OnUpdate() override {
        seen.push_back(label + ":update");
        for (auto& r : deactivateOnUpdate)
            if (GameObject* o = r.Get())
                o->SetActive(false);
        if (GameObject* o = activateOnUpdate.Get())
            o->SetActive(true);
        if (GameObject* o = removeNowOnUpdate.Get())
            world().DestroyImmediate(*o);
    }
    void OnLateUpdate() override { seen.push_back(label + ":late"); }
    void OnDestroy() override { seen.push_back(label + ":destroy"); }
    Routine Tick() {
        while (true) {
            ++counter;
            co_await WaitFrame{};
        }
    }
};
DZ_REGISTER_COMPONENT(Probe)

class FrameEdgeTest : public ::testing::Test {
protected:
    void SetUp() override { seen.clear(); }
    Probe& Make(const std::string& name, GameObject* parent = nullptr) {
        Probe* p = world.CreateObject(name, parent).AddComponent<Probe>();
        p->label = name;
        return *p;
    }
    World world;
};

TEST_F(FrameEdgeTest, AMessageSentFromAReceiverIsDeliveredWholeBeforeTheOuterOneGoesOn) {
    // Upward from the leaf; the middle receiver broadcasts through a wide subtree (enough
    // receivers to make the shared delivery buffer grow) before the root gets the outer message.
    Probe& root = Make("root");
    Probe& mid = Make("mid", &root.gameObject());
    Probe& leaf = Make("leaf", &mid.gameObject());
    Probe& crowd = Make("crowd");
    for (int i = 0; i < 40; ++i)
        Make("c" + std::to_string(i), &crowd.gameObject());
    mid.relayTo = &crowd.gameObject();
    seen.clear();
    EXPECT_EQ(SendMessage(leaf.gameObject(), "Hit", MessageArg(3.0f), Delivery::Upward), 3);
    ASSERT_EQ(seen.size(), 3u + 41u);
    EXPECT_EQ(seen[0], "leaf:hit3");
    EXPECT_EQ(seen[1], "mid:hit3");
    EXPECT_EQ(seen[2], "crowd:ping");
    EXPECT_EQ(seen[42], "c39:ping");
    EXPECT_EQ(seen[43], "root:hit3");
}

TEST_F(FrameEdgeTest, NumbersPastTheIntegerRangeSaturateAtAnIntegerReceiver) {
    Probe& p = Make("p");
    const std::pair<MessageArg, int> cases[] = {
        {MessageArg(3e9f), 2147483647},
        {MessageArg(-1e12), -2147483647 - 1},
        {MessageArg(2147483647.9), 2147483647},
        {MessageArg(-7.9), -7},
        {MessageArg(std::numeric_limits<float>::quiet_NaN()), 0},
    };
    for (const auto& [arg, expected] : cases) {
        p.counter = 1;
        SendMessage(p.gameObject(), "Count", arg);
        EXPECT_EQ(p.counter, expected) << arg.AsDouble();
    }
}

TEST_F(FrameEdgeTest, AReceiverAskingForRemovalLeavesTheObjectThereUntilTheFrameEnds) {
    Probe& root = Make("root");
    Probe& a = Make("a", &root.gameObject());
    Probe& b = Make("b", &root.gameObject());
    a.removeOnHit = &b.gameObject();
    b.removeOnHit = &b.gameObject(); // removing itself twice is harmless
    Ref<GameObject> refB(&b.gameObject());
    seen.clear();
    EXPECT_EQ(SendMessage(root.gameObject(), "Hit", MessageArg(1), Delivery::Broadcast), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"root:hit1", "a:hit1", "b:hit1"}));
    EXPECT_TRUE(refB->IsDestroyPending());
    world.RunFrame(0.01);
    EXPECT_FALSE(refB);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "b:destroy"), 1);
    EXPECT_EQ(root.gameObject().childCount(), 1);
}

TEST_F(FrameEdgeTest, DeactivationDuringEveryFrameCallsTakesEffectAtOnce) {
    Probe& a = Make("a");
    Probe& b = Make("b");
    Probe& c = Make("c");
    Probe& d = Make("d");
    world.RunFrame(0.01); // all started
    d.gameObject().SetActive(false);
    RoutineHandle ticking = c.StartRoutine(c.Tick());
    b.deactivateOnUpdate = {Ref<GameObject>(&a.gameObject()), Ref<GameObject>(&c.gameObject())};
    b.activateOnUpdate = &d.gameObject();
    seen.clear();
    world.RunFrame(0.01);
    // a already had its call; c, later in the list, gets none; neither gets the after-frame
    // call. d, switched on mid-frame, joins at the after-frame calls.
    EXPECT_EQ(seen, (std::vector<std::string>{"a:update", "b:update", "a:disable", "c:disable", "d:enable",
                                              "b:late", "d:late"}));
    EXPECT_FALSE(ticking.IsRunning()) << "c's routine stopped with its object";
    seen.clear();
    b.deactivateOnUpdate.clear();
    b.activateOnUpdate.Reset();
    world.RunFrame(0.01);
    EXPECT_EQ(seen, (std::vector<std::string>{"b:update", "d:update", "b:late", "d:late"}));
}

TEST_F(FrameEdgeTest, AnObjectRemovedAtOnceDuringEveryFrameCallsGetsNoMoreCalls) {
    Probe& a = Make("a");
    Probe& b = Make("b");
    Probe& child = Make("child", &b.gameObject());
    Make("c");
    world.RunFrame(0.02);
    a.removeNowOnUpdate = &b.gameObject(); // later in the call lists, with a child
    Ref<Probe> refChild(&child);
    seen.clear();
    world.RunFrame(0.02);
    EXPECT_FALSE(refChild);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:update", "b:disable", "child:disable", "b:destroy",
                                              "child:destroy", "c:update", "a:late", "c:late"}));
}

TEST_F(FrameEdgeTest, TheLastSceneAskedForInAFrameIsTheOneLoaded) {
    std::vector<std::string> loads;
    world.SetSceneList({"data/scenes/menu.json", "data/scenes/level.json"});
    world.SetSceneLoader([&](World& w, const std::string& file) {
        loads.push_back(file);
        if (loads.size() == 1)
            w.LoadScene("level"); // asked for while loading: happens at the next frame end
        return true;
    });
    world.LoadScene("level");
    world.LoadScene(0);
    world.RunFrame(0.01);
    EXPECT_EQ(loads, (std::vector<std::string>{"data/scenes/menu.json"}));
    EXPECT_EQ(world.ActiveSceneIndex(), 0);
    world.RunFrame(0.01);
    EXPECT_EQ(loads, (std::vector<std::string>{"data/scenes/menu.json", "data/scenes/level.json"}));
    world.RunFrame(0.01);
    EXPECT_EQ(loads.size(), 2u) << "no request is left over";
}

// A load behind a loading screen lets the asking frame end and the next one draw before it
// builds; a plain load asked for meanwhile is done at once, at that frame's end.
TEST_F(FrameEdgeTest, AnAsynchronousLoadLetsTheNextFrameDrawFirst) {
    struct DrawCounter : WorldSystem {
        int draws = 0;
        void OnRender(World&) override { ++draws; }
    } counter;
    world.AddSystem(&counter);
    std::vector<int> drawsAtLoad;
    world.SetSceneList({"data/scenes/menu.json", "data/scenes/level.json"});
    world.SetSceneLoader([&](World&, const std::string&) {
        drawsAtLoad.push_back(counter.draws);
        return true;
    });
    world.LoadSceneAsync(1);
    world.RunFrame(0.01);
    EXPECT_TRUE(drawsAtLoad.empty());
    EXPECT_TRUE(world.SceneLoadPending());
    world.RunFrame(0.01);
    EXPECT_EQ(drawsAtLoad, (std::vector<int>{2}));
    EXPECT_EQ(world.ActiveSceneIndex(), 1);
    EXPECT_FALSE(world.SceneLoadPending());

    world.LoadSceneAsync(1);
    world.LoadScene(0); // overrides: no waiting
    world.RunFrame(0.01);
    EXPECT_EQ(drawsAtLoad, (std::vector<int>{2, 3}));
    EXPECT_EQ(world.ActiveSceneIndex(), 0);
    {
        LogCapture capture;
        world.LoadSceneAsync(7); // no such scene: logged, nothing pending
        EXPECT_FALSE(world.SceneLoadPending());
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
    world.RemoveSystem(&counter);
}

TEST_F(FrameEdgeTest, ACloneOfALiveCloneTakesItsCurrentStateAndItsOwnParts) {
    GameObject& tpl = world.CreateTemplateObject("Tpl");
    GameObject& arm = world.CreateTemplateObject("Arm", &tpl);
    Probe* rootProbe = tpl.AddComponent<Probe>();
    Probe* armProbe = arm.AddComponent<Probe>();
    rootProbe->label = "r";
    armProbe->label = "arm";
    rootProbe->self = &tpl;
    rootProbe->partner = armProbe;
    armProbe->self = &tpl; // points at the root from below

    GameObject& first = world.Instantiate(tpl);
    world.RunFrame(0.01);
    auto firstRoot = first.GetComponent<Probe>();
    firstRoot->counter = 5; // state changed after cloning
    first.FindChild("Arm")->GetComponent<Probe>()->SetEnabled(false);
    seen.clear();

    GameObject& second = world.Instantiate(first, {4, 0, 0}, glm::quat(1, 0, 0, 0));
    // Creation runs inside the call; the switched-off copy gets no enable.
    EXPECT_EQ(seen, (std::vector<std::string>{"r:create", "r:enable", "arm:create"}));
    auto secondRoot = second.GetComponent<Probe>();
    GameObject* secondArm = second.FindChild("Arm");
    ASSERT_NE(secondArm, nullptr);
    EXPECT_EQ(second.name, "Tpl");
    EXPECT_EQ(secondRoot->counter, 5);
    EXPECT_EQ(secondRoot->self.Get(), &second);
    EXPECT_EQ(secondRoot->partner.Get(), secondArm->GetComponent<Probe>().Get());
    EXPECT_EQ(secondArm->GetComponent<Probe>()->self.Get(), &second);
    EXPECT_FALSE(secondArm->GetComponent<Probe>()->enabled());
    EXPECT_EQ(firstRoot->self.Get(), &first) << "the source keeps its own references";
    seen.clear();
    world.RunFrame(0.01);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "r:start"), 1) << "only the new clone starts";
}

TEST_F(FrameEdgeTest, ACloneUnderAnInactiveParentComesToLifeWhenTheParentIsActivated) {
    GameObject& tpl = world.CreateTemplateObject("Tpl");
    tpl.AddComponent<Probe>()->label = "t";
    Probe& holder = Make("holder");
    holder.gameObject().SetActive(false);
    seen.clear();
    GameObject& clone = world.Instantiate(tpl, &holder.gameObject());
    Probe* p = clone.GetComponent<Probe>().Get();
    world.RunFrame(0.01);
    EXPECT_TRUE(seen.empty()) << "no creation, enable, start or frame calls while the parent is off";
    EXPECT_EQ(SendMessage(clone, "Ping"), 0);
    {
        LogCapture capture;
        EXPECT_FALSE(p->StartRoutine(p->Tick()).IsRunning());
    }
    holder.gameObject().SetActive(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"holder:enable", "t:create", "t:enable"}));
    seen.clear();
    world.RunFrame(0.01);
    EXPECT_EQ(seen, (std::vector<std::string>{"holder:start", "t:start", "holder:update", "t:update",
                                              "holder:late", "t:late"}));
}

} // namespace
} // namespace dz
