/*
 * Checks when a world makes its lifecycle calls on components and in what order. A component
 * appends one "label:call" string per call to a list shared by the whole file, and each test
 * builds objects, runs frames of a chosen length and compares the list with the expected sequence.
 * The list outlives each test's world, so the fixture empties it before every test, and tests
 * empty it again between phases so that a comparison covers one phase only.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

std::vector<std::string> calls;

// Records every lifecycle call it gets as "name:call".
class Recorder : public Component {
public:
    // Read at the moment of each call, so renaming a component changes only the entries logged
    // after that.
    std::string label;
    // When set, the first frame call clones this object's template once.
    Ref<GameObject> spawnOnUpdate;

    static void Reflect(TypeBuilder<Recorder>& t) {
        // Registered as a field so that a clone carries the label over: the clone's first entries
        // read "tpl:create" and "tpl:enable".
        t.Field("label", &Recorder::label);
        t.InternalRef(&Recorder::spawnOnUpdate);
    }
    void OnCreate() override { calls.push_back(label + ":create"); }
    void OnEnable() override { calls.push_back(label + ":enable"); }
    void OnDisable() override { calls.push_back(label + ":disable"); }
    void OnStart() override { calls.push_back(label + ":start"); }
    void OnFixedStep() override { calls.push_back(label + ":fixed"); }
    void OnUpdate() override {
        calls.push_back(label + ":update");
        if (GameObject* src = spawnOnUpdate.Get()) {
            // Emptied before cloning so that only one clone is ever made; left set, every later
            // update would add another.
            spawnOnUpdate.Reset();
            GameObject& clone = world().Instantiate(*src);
            // By now the clone has already logged its creation and enable under the copied label;
            // only later calls show "spawned".
            clone.GetComponent<Recorder>()->label = "spawned";
        }
    }
    void OnLateUpdate() override { calls.push_back(label + ":late"); }
    void OnDestroy() override { calls.push_back(label + ":destroy"); }
};
DZ_REGISTER_COMPONENT(Recorder)

Recorder& AddRecorder(GameObject& o, const std::string& label) {
    auto* r = o.AddComponent<Recorder>();
    r->label = label;
    return *r;
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    World world;
};

TEST_F(LifecycleTest, FrameCallsComeInTheDocumentedOrder) {
    GameObject& a = world.CreateObject("A");
    // OnCreate runs inside AddComponent on an active object, before the label is set.
    AddRecorder(a, "a");
    // Drops the entries logged while the component was being added, so the first frame is compared
    // alone.
    calls.clear();
    world.RunFrame(0.02); // exactly one fixed step
    EXPECT_EQ(calls, (std::vector<std::string>{"a:start", "a:fixed", "a:update", "a:late"}));
    calls.clear();
    world.RunFrame(0.01); // accumulator 0.01: no fixed step this frame
    EXPECT_EQ(calls, (std::vector<std::string>{"a:update", "a:late"}));
    calls.clear();
    world.RunFrame(0.05); // 0.06 accumulated: three steps
    EXPECT_EQ(calls, (std::vector<std::string>{"a:fixed", "a:fixed", "a:fixed", "a:update", "a:late"}));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAFrameStartNextFrame) {
    GameObject& tpl = world.CreateTemplateObject("Tpl");
    AddRecorder(tpl, "tpl");
    GameObject& a = world.CreateObject("A");
    Recorder& ra = AddRecorder(a, "a");
    // The template is named by a reference on the live object; its own recorder has an empty one,
    // so the clone does not spawn in turn.
    ra.spawnOnUpdate = &tpl;
    calls.clear();
    world.RunFrame(0.01);
    // The clone gets creation and enable inside the clone call, nothing else in that frame.
    std::vector<std::string> expected{"a:start", "a:update", "tpl:create", "tpl:enable", "a:late"};
    EXPECT_EQ(calls, expected);
    calls.clear();
    // Each phase goes through both objects before the next phase begins, which is why the two
    // labels alternate. The clone's start comes ahead of the fixed step.
    world.RunFrame(0.01);
    // 0.02 s accumulated over the two frames: one physics step this frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"spawned:start", "a:fixed", "spawned:fixed", "a:update",
                                               "spawned:update", "a:late", "spawned:late"}));
}

TEST_F(LifecycleTest, InactiveAndSwitchedOffComponentsGetNoFrameCalls) {
    GameObject& a = world.CreateObject("A");
    GameObject& child = world.CreateObject("Child", &a);
    AddRecorder(child, "c");
    // Deactivated before any frame has run, so the child's start is still owed. The child is
    // switched off through its parent, not directly.
    a.SetActive(false);
    calls.clear();
    world.RunFrame(0.02);
    EXPECT_TRUE(calls.empty());
    a.SetActive(true); // enable again; first activation still to come
    EXPECT_EQ(calls, (std::vector<std::string>{"c:enable"}));
    calls.clear();
    child.GetComponent<Recorder>()->SetEnabled(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:disable"}));
    calls.clear();
    world.RunFrame(0.02);
    EXPECT_TRUE(calls.empty()) << "a switched-off component neither starts nor updates";
    child.GetComponent<Recorder>()->SetEnabled(true);
    // The start was held back through two frames and comes with the first frame that finds the
    // component enabled. The leading "c:enable" was logged by SetEnabled itself, before the frame.
    world.RunFrame(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:enable", "c:start", "c:fixed", "c:update", "c:late"}));
}

TEST_F(LifecycleTest, CreationWaitsForAnInactiveObjectToBeActivated) {
    GameObject& a = world.CreateObject("A");
    a.SetActive(false);
    // Nothing is logged here, and the label is set before creation finally runs, so the entry
    // reads "a:create" and not ":create".
    AddRecorder(a, "a");
    EXPECT_TRUE(calls.empty());
    a.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:create", "a:enable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameOrAfterItsDelay) {
    GameObject& a = world.CreateObject("A");
    AddRecorder(a, "a");
    GameObject& b = world.CreateObject("B");
    AddRecorder(b, "b");
    // The checks go through these references because a and b must not be touched once their
    // objects are gone.
    Ref<GameObject> refA(&a), refB(&b);
    Ref<Recorder> recA = a.GetComponent<Recorder>();
    world.RunFrame(0.01);
    calls.clear();
    world.Destroy(a);
    world.Destroy(b, 0.05);
    EXPECT_TRUE(refA) << "still there until the end of the frame";
    world.RunFrame(0.01);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(recA) << "its components read empty too";
    EXPECT_TRUE(refB);
    // Searched for rather than compared as a whole list, since b is still alive and logs its own
    // frame calls in between.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a:destroy"), calls.end());
    // With the frame above this makes six frames of 0.01, or 0.06 in all, which is past the 0.05
    // delay with a frame to spare for rounding.
    for (int i = 0; i < 5; ++i)
        world.RunFrame(0.01);
    EXPECT_FALSE(refB);
    EXPECT_EQ(world.Roots().size(), 0u);
}

} // namespace
} // namespace dz
