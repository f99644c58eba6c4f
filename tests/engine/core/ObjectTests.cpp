/*
 * Checks game objects: poses through a hierarchy, sibling and root order, look-ups, references,
 * cloning, scene loading and layers. Each test builds a world of its own, so no state passes
 * between tests. Several of them depend on the difference between changes that act at once, such
 * as DestroyImmediate, SetParent and SetActive, and those that wait for the end of a frame, such
 * as Destroy and LoadScene; for the latter RunFrame has to come before the result is read.
 */
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dz {
namespace {

// Holds a reference to an object, one to a component, a list of references and a plain number. All
// four are registered, so a clone must copy the number and deal with each kind of reference.
class Link : public Component {
public:
    Ref<GameObject> target;
    Ref<Link> peer;
    std::vector<Ref<GameObject>> list;
    int counter = 0;
    static void Reflect(TypeBuilder<Link>& t) {
        t.Field("target", &Link::target);
        t.Field("peer", &Link::peer);
        t.Field("list", &Link::list);
        t.Field("counter", &Link::counter);
    }
};
DZ_REGISTER_COMPONENT(Link)

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    // The tolerance absorbs the rounding that turning by a quaternion brings, where an exact 0 may
    // come out as a tiny fraction.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(ObjectTest, ChildPoseFollowsParentAndReparentingKeepsTheWorldPose) {
    World world;
    GameObject& parent = world.CreateObject("P");
    GameObject& child = world.CreateObject("C", &parent);
    parent.transform.SetPosition({10, 0, 0});
    parent.transform.SetRotation(EulerToQuat({0, 90, 0})); // yaw 90: forward becomes +x
    // The yaw turns the local offset (0, 0, 2) into (2, 0, 0), and the parent's position brings it
    // to (12, 0, 0).
    child.transform.SetLocalPosition({0, 0, 2});
    ExpectNear(child.transform.position(), {12, 0, 0});
    ExpectNear(child.transform.forward(), {1, 0, 0});
    // The same two steps for a free point: (0, 1, 1) turns into (1, 1, 0) and moves to (11, 1, 0).
    // The inverse call must lead back.
    ExpectNear(parent.transform.TransformPoint({0, 1, 1}), {11, 1, 0});
    ExpectNear(parent.transform.InverseTransformPoint({11, 1, 0}), {0, 1, 1});
    const uint64_t before = child.transform.Version();
    parent.transform.SetPosition({0, 0, 0});
    EXPECT_NE(child.transform.Version(), before) << "a parent move changes the child's world pose";
    // With the parent at the origin the child stands at (2, 0, 0), facing +x. Detaching must keep
    // that, so its local pose is rewritten to match; keeping the old local pose would put it at
    // (0, 0, 2).
    child.SetParent(nullptr);
    ExpectNear(child.transform.position(), {2, 0, 0});
    ExpectNear(child.transform.forward(), {1, 0, 0});
    EXPECT_EQ(world.Roots().size(), 2u);
    // Euler angles read back in [0, 360).
    child.transform.SetEulerAngles({-10, -90, 0});
    // Each negative angle comes back one full turn higher: -10 as 350 and -90 as 270.
    ExpectNear(child.transform.eulerAngles(), {350, 270, 0});
}

// A pose written and not yet read is marked changed once; a parent, grandparent or the object
// itself moving again before the read must still show in the world pose and, after a read, in
// the version: a body that wrote its object's pose and remembered the version would otherwise
// miss its parent's move.
TEST(ObjectTest, WritesBeforeAReadStillReachTheWorldPoseAndTheVersion) {
    World world;
    GameObject& top = world.CreateObject("Top");
    GameObject& mid = world.CreateObject("Mid", &top);
    GameObject& leaf = world.CreateObject("Leaf", &mid);
    mid.transform.SetLocalPosition({0, 1, 0});
    leaf.transform.SetLocalPosition({0, 0, 1});
    // This read brings the poses up to date, so the steps start from a known state: 1 up from the
    // middle object and 1 forward from the leaf.
    ExpectNear(leaf.transform.position(), {0, 1, 1});
    struct Step {
        const char* what;
        std::function<void()> write;
        glm::vec3 leafAfter;
        bool movesMid; // the middle object's world pose changes
    };
    // The steps build on one another: each starts from the poses the one before left behind, so
    // changing or reordering one alters the expected positions of those after it.
    const std::vector<Step> steps = {
        {"the leaf, then its parent",
         [&] {
             // The leaf is written first and is already marked as changed when its parent moves;
             // the parent's move must still count.
             leaf.transform.SetLocalPosition({0, 0, 2});
             mid.transform.SetLocalPosition({0, 2, 0});
         },
         {0, 2, 2},
         true},
        {"the top, then the leaf",
         [&] {
             // Here the move comes from two levels up, so the mark has to pass through the middle
             // object. The result is 5 from the top, 2 from the middle and 3 from the leaf.
             top.transform.SetPosition({5, 0, 0});
             leaf.transform.SetLocalPosition({0, 0, 3});
         },
         {5, 2, 3},
         true},
        {"the parent twice, turned between",
         [&] {
             mid.transform.SetLocalPosition({0, 1, 0});
             // The turn arrives while the middle object has an unread write. It swings the leaf's
             // offset of 3 from z to x, giving 5 + 3 = 8.
             top.transform.SetRotation(EulerToQuat({0, 90, 0})); // forward becomes +x
             mid.transform.SetLocalPosition({0, 3, 0});
         },
         {8, 3, 0},
         true},
        {"the leaf alone, written twice",
         [&] {
             // Only the last write counts: an offset of 4 along the turned axis gives 5 + 4 = 9.
             // Nothing above the leaf moves, so the middle object's version must stay the same.
             leaf.transform.SetLocalPosition({0, 0, 1});
             leaf.transform.SetLocalPosition({0, 0, 4});
         },
         {9, 3, 0},
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint64_t before = leaf.transform.Version();
        // A pose written from outside, its version remembered without a read, then a move above.
        mid.transform.SetLocalPosition(mid.transform.localPosition());
        const uint64_t midWritten = mid.transform.Version();
        s.write();
        // Checked in both directions: a missed move would leave a stale pose, and a needless new
        // version would report a move that never happened.
        EXPECT_EQ(mid.transform.Version() != midWritten, s.movesMid) << "the remembered write, then a move";
        EXPECT_NE(leaf.transform.Version(), before);
        ExpectNear(leaf.transform.position(), s.leafAfter);
        const uint64_t read = leaf.transform.Version();
        EXPECT_EQ(leaf.transform.Version(), read) << "reading changes nothing";
        // Moved half a unit and back again, so that the next step still finds the poses it
        // expects.
        top.transform.SetPosition(top.transform.position() + glm::vec3(0, 0, 0.5f));
        EXPECT_NE(leaf.transform.Version(), read) << "a move after the read is a new version";
        top.transform.SetPosition(top.transform.position() - glm::vec3(0, 0, 0.5f));
        ExpectNear(leaf.transform.position(), s.leafAfter);
    }
}

// Removing a child or a root leaves a gap that the next read closes, so order is kept whatever
// is removed, from wherever, in whatever order.
TEST(ObjectTest, RemovingChildrenAndRootsKeepsTheOthersInOrder) {
    World world;
    GameObject& parent = world.CreateObject("Parent");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 8; ++i)
        kids.push_back(&world.CreateObject("c" + std::to_string(i), &parent));
    // Puts a space after every name, the last included, which is why the expected strings end in
    // one.
    auto names = [](const std::vector<GameObject*>& list) {
        std::string s;
        for (GameObject* o : list)
            s += o->name + " ";
        return s;
    };
    // One from the middle, a second further on and the last of all, with no read in between, so
    // several gaps are open when the list is next read.
    world.DestroyImmediate(*kids[2]);
    world.DestroyImmediate(*kids[5]);
    world.DestroyImmediate(*kids[7]); // the last
    EXPECT_EQ(names(parent.children()), "c0 c1 c3 c4 c6 ");
    EXPECT_EQ(parent.childCount(), 5);
    // Positions count only the children that are left: c4 has c0, c1 and c3 before it, hence index
    // 3.
    EXPECT_EQ(kids[4]->SiblingIndex(), 3);
    EXPECT_EQ(parent.GetChild(4), kids[6]);
    // Detaching a child makes it the last root, so it shows up behind Parent below.
    kids[0]->SetParent(nullptr);
    kids[6]->SetSiblingIndex(0);
    EXPECT_EQ(names(parent.children()), "c6 c1 c3 c4 ");
    // A child can also leave by moving under one of its siblings; it must vanish from the old
    // parent's list.
    kids[3]->SetParent(kids[1]);
    EXPECT_EQ(names(parent.children()), "c6 c1 c4 ");
    EXPECT_EQ(names(world.Roots()), "Parent c0 ");
    // Many roots removed from the front, the middle and the back.
    std::vector<GameObject*> roots;
    for (int i = 0; i < 100; ++i)
        roots.push_back(&world.CreateObject("r" + std::to_string(i)));
    // Takes r0, r3 and so on up to r99, 34 in all, which leaves 66 besides Parent and c0.
    for (int i = 0; i < 100; i += 3)
        world.DestroyImmediate(*roots[static_cast<size_t>(i)]);
    ASSERT_EQ(world.Roots().size(), 2u + 66u);
    // Walks through the numbers not divisible by 3: from 1 the step is 1, from 2 it is 2, giving
    // 1, 2, 4, 5, 7 and so on. The first two roots are skipped.
    for (size_t i = 2, expected = 1; i < world.Roots().size(); ++i, expected += expected % 3 == 1 ? 1 : 2)
        EXPECT_EQ(world.Roots()[i]->name, "r" + std::to_string(expected));
    EXPECT_EQ(roots[98]->SiblingIndex(), static_cast<int>(world.Roots().size()) - 1); // r99 went
}

TEST(ObjectTest, LookUpsByNameTagPathAndComponent) {
    World world;
    GameObject& player = world.CreateObject("Player");
    player.tag = "Player";
    GameObject& pivot = world.CreateObject("MouseControl", &player);
    GameObject& cam = world.CreateObject("MainCamera", &pivot);
    cam.AddComponent<Link>();
    EXPECT_EQ(world.FindByPath("Player/MouseControl/MainCamera"), &cam);
    EXPECT_EQ(world.FindByPath("#Player/MouseControl"), &pivot);
    EXPECT_EQ(world.FindByPath("Player/Nope"), nullptr);
    EXPECT_EQ(world.FindByName("MainCamera"), &cam);
    EXPECT_EQ(world.FindWithTag("Player"), &player);
    EXPECT_EQ(world.FindComponent<Link>().Get(), cam.GetComponent<Link>().Get());
    EXPECT_EQ(player.GetComponentInChildren<Link>().Get(), cam.GetComponent<Link>().Get());
    // The upward search begins with the object itself, so the camera finds its own component.
    EXPECT_EQ(cam.GetComponentInParent<Link>().Get(), cam.GetComponent<Link>().Get());
    EXPECT_EQ(cam.Path(), "Player/MouseControl/MainCamera");
    // The camera's own switch is untouched; it counts as inactive because an object above it is.
    pivot.SetActive(false);
    EXPECT_EQ(world.FindByName("MainCamera"), nullptr) << "look-ups see active objects only";
    // The second argument lets the search include inactive objects.
    EXPECT_EQ(world.FindByName("MainCamera", true), &cam);
    EXPECT_FALSE(world.FindComponent<Link>());
}

TEST(ObjectTest, ReferencesReadEmptyOnceTheObjectIsGone) {
    World world;
    GameObject& a = world.CreateObject("A");
    Link* link = a.AddComponent<Link>();
    GameObject& b = world.CreateObject("B");
    link->target = &b;
    world.Destroy(b);
    // Destruction is only scheduled so far, so the reference must still lead to the object.
    EXPECT_TRUE(link->target);
    world.RunFrame(0.016);
    EXPECT_FALSE(link->target);
    EXPECT_TRUE(link->target == nullptr);
    // A new object reusing the slot must not revive the old reference.
    GameObject& c = world.CreateObject("C");
    EXPECT_FALSE(link->target);
    EXPECT_NE(c.InstanceId(), 0u);
}

TEST(ObjectTest, CloneCopiesStateAndRemapsReferencesInsideTheTemplate) {
    World world;
    GameObject& outside = world.CreateObject("Outside");
    GameObject& tpl = world.CreateTemplateObject("Soldier");
    GameObject& hand = world.CreateTemplateObject("Hand", &tpl);
    Link* rootLink = tpl.AddComponent<Link>();
    Link* handLink = hand.AddComponent<Link>();
    // Two kinds of reference are set up: those to the template's own parts, which must point at
    // the clone's parts afterwards, and those to Outside, which must not change.
    rootLink->target = &hand;
    rootLink->peer = handLink;
    // Mixes both kinds in one list, so each element has to be judged by itself.
    rootLink->list = {Ref<GameObject>(&hand), Ref<GameObject>(&outside)};
    rootLink->counter = 7;
    handLink->target = &outside;
    // The enabled switch is not one of the registered fields, yet it has to be copied as well.
    handLink->SetEnabled(false);

    GameObject& clone = world.Instantiate(tpl, {1, 2, 3}, EulerToQuat({0, 90, 0}));
    EXPECT_EQ(clone.name, "Soldier") << "a clone keeps its template's name";
    ExpectNear(clone.transform.position(), {1, 2, 3});
    GameObject* cloneHand = clone.FindChild("Hand");
    // Stops here if the child is missing, since the lines below dereference it.
    ASSERT_NE(cloneHand, nullptr);
    auto cl = clone.GetComponent<Link>();
    EXPECT_EQ(cl->counter, 7);
    EXPECT_EQ(cl->target.Get(), cloneHand);
    EXPECT_EQ(cl->peer.Get(), cloneHand->GetComponent<Link>().Get());
    EXPECT_EQ(cl->list[0].Get(), cloneHand);
    EXPECT_EQ(cl->list[1].Get(), &outside) << "references outside the template stay";
    EXPECT_EQ(cloneHand->GetComponent<Link>()->target.Get(), &outside);
    EXPECT_FALSE(cloneHand->GetComponent<Link>()->enabled());
    EXPECT_TRUE(tpl.IsTemplate());
    EXPECT_FALSE(clone.IsTemplate());
    // The two roots are Outside and the clone.
    EXPECT_EQ(world.Roots().size(), 2u) << "templates are not in the scene";
}

TEST(ObjectTest, ScenesLoadAtTheEndOfTheFrameAndKeepMarkedObjects) {
    World world;
    int loads = 0;
    world.SetSceneList({"data/scenes/menu.json", "data/scenes/level.json"});
    // Takes the place of reading a file: it counts the call and creates one object named after the
    // path it was given, so the result of a load can be seen among the roots.
    world.SetSceneLoader([&](World& w, const std::string& file) {
        ++loads;
        w.CreateObject(file);
        return true;
    });
    GameObject& kept = world.CreateObject("Ads");
    world.KeepOnSceneLoad(kept);
    Ref<GameObject> old(&world.CreateObject("Old"));
    // The scene is asked for by its file name without folder or extension, which matches the
    // second list entry, index 1. Nothing is unloaded until the frame ends.
    world.LoadScene("level");
    EXPECT_TRUE(old);
    world.RunFrame(0.016);
    EXPECT_FALSE(old);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.ActiveSceneIndex(), 1);
    EXPECT_EQ(world.ActiveSceneName(), "level");
    // The kept object stays first and the one made by the loader follows; "Old" is gone.
    ASSERT_EQ(world.Roots().size(), 2u);
    EXPECT_EQ(world.Roots()[0], &kept);
    LogCapture capture;
    // The list holds two scenes, so index 7 has no match and has to be reported in the log.
    world.LoadScene(7);
    EXPECT_TRUE(capture.Contains("no scene with index 7"));
}

TEST(ObjectTest, BadLayersAreRefused) {
    World world;
    GameObject& o = world.CreateObject("O");
    LogCapture capture;
    // An invalid number leaves the layer as it was, here 0, and logs one error instead of failing
    // silently.
    o.SetLayer(40);
    EXPECT_EQ(o.layer(), 0);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(LayerFromName("Ignore Raycast"), 2);
    // Layer masks use one bit per layer number, so bit 2 being clear means that default raycasts
    // pass over "Ignore Raycast".
    EXPECT_EQ(kDefaultRaycastLayers & (1u << 2), 0u);
}

} // namespace
} // namespace dz
