/*
 * Builds small worlds in code, steps them mostly at 60 frames a second and reads back what
 * Animation and Animator did to transforms, reflected fields, event methods and the log. A
 * recorder component is at the receiving end: clips drive its field and call its methods by the
 * names it reflects. The keys are linear, so a number of frames converts directly to an expected
 * pose. The clip library is a single shared instance, so a folder or clip set by one test can
 * still be there in the next.
 */
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace dz {
namespace {

using nlohmann::json;

// Records the animation events it receives, and has a field for a clip to drive.
class EventRecorder : public Component {
public:
    float opacity = 1;
    std::vector<std::pair<std::string, float>> calls;
    void Hit(float amount) { calls.emplace_back("Hit", amount); }
    void DoorSound() { calls.emplace_back("DoorSound", 0.0f); }
    // The strings are the contract with the clips: the curve finds the field as
    // EventRecorder.opacity and the events find the methods by name. Renaming one here breaks the
    // clips, and an event name nobody receives is warned about at load.
    static void Reflect(TypeBuilder<EventRecorder>& t) {
        t.Field("opacity", &EventRecorder::opacity);
        t.Message("Hit", &EventRecorder::Hit);
        t.Message("DoorSound", &EventRecorder::DoorSound);
    }
};
DZ_REGISTER_COMPONENT(EventRecorder)

ClipPtr SwingClip() {
    // One second long and linear: each position key is a time and then x, y, z, so at time t the
    // arm is at x = 4t and the opacity is 1 - t, and Hit(7) comes at 0.5.
    return ClipFromJson(
        json{{"name", "swing"},
             {"wrapMode", "loop"},
             {"tracks",
              json::array({{{"path", "arm"}, {"position", json::array({{0, 0, 0, 0}, {1, 4, 0, 0}})}}})},
             {"curves", json::array({{{"path", ""},
                                      {"property", "EventRecorder.opacity"},
                                      {"keys", json::array({{0, 1}, {1, 0}})}}})},
             {"events", json::array({{{"time", 0.5}, {"function", "Hit"}, {"float", 7}}})}},
        "swing");
}

struct Zombie {
    GameObject* root;
    GameObject* arm;
    EventRecorder* rec;
    Animation* anim;
};

Zombie MakeZombie(World& w, const char* name = "zombie") {
    Zombie z;
    z.root = &w.CreateObject(name);
    z.arm = &w.CreateObject("arm", z.root);
    // The rest height of 1 lets a test see that a keyed position replaces the local one: the
    // clip's y of 0 must win.
    z.arm->transform.SetLocalPosition({0, 1, 0});
    z.rec = z.root->AddComponent<EventRecorder>();
    z.anim = z.root->AddComponent<Animation>();
    z.anim->AddClip(SwingClip());
    return z;
}

TEST(AnimationComponent, SamplesBonesAndFieldsAtTheAnimationPointAndCallsEventMethods) {
    World w;
    Zombie z = MakeZombie(w);
    ASSERT_TRUE(z.anim->Play("swing"));
    // Fifteen frames are 0.25 s: x = 4 × 0.25 = 1, opacity 1 - 0.25 = 0.75, and the event at 0.5
    // has not come yet.
    for (int i = 0; i < 15; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    EXPECT_NEAR(z.arm->transform.localPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(z.arm->transform.localPosition().y, 0.0f, 1e-5f)
        << "a keyed position is the whole local position";
    EXPECT_NEAR(z.rec->opacity, 0.75f, 1e-3f);
    EXPECT_TRUE(z.rec->calls.empty());
    // A long frame jumps over the mark: the event still comes once, with its argument.
    w.RunFrame(0.3);
    ASSERT_EQ(z.rec->calls.size(), 1u);
    EXPECT_EQ(z.rec->calls[0], std::make_pair(std::string("Hit"), 7.0f));
    // The clip goes on from 0.55 to 1.55 s, wraps at 1 and passes the mark again at 1.5, which
    // makes the second call.
    for (int i = 0; i < 60; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(z.rec->calls.size(), 2u) << "once more on the next loop";

    // A switched-off player holds its pose; the clone drives its own bones.
    z.anim->SetEnabled(false);
    const float held = z.arm->transform.localPosition().x;
    GameObject& copy = w.Instantiate(*z.root, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    auto copyAnim = copy.GetComponent<Animation>();
    ASSERT_TRUE(copyAnim);
    EXPECT_FALSE(copyAnim->enabled()) << "cloned switched off, like its original";
    copyAnim->SetEnabled(true);
    copyAnim->Stop();
    copyAnim->Play("swing");
    // Puts the clone at a known time, so that one frame later its arm is at 4 × (0.25 + 1/60),
    // about 1.067, while the original's stays where it was held.
    copyAnim->SetTime("swing", 0.25f);
    w.RunFrame(1.0 / 60.0);
    EXPECT_EQ(z.arm->transform.localPosition().x, held);
    EXPECT_NEAR(copy.FindChild("arm")->transform.localPosition().x, 4 * (0.25f + 1.0f / 60.0f), 1e-3f);
}

TEST(AnimationComponent, ReadoutsNameTheLeadingClipAndAnUnreceivedEventIsLoggedAtLoad) {
    World w;
    Zombie z = MakeZombie(w);
    const TypeInfo& type = z.anim->Type();
    auto read = [&](const char* name) {
        const FieldInfo* f = type.FindReadout(name);
        // EXPECT and not ASSERT, because a fatal assertion returns void and would not compile in a
        // lambda that returns a Value.
        EXPECT_NE(f, nullptr) << name;
        return f ? f->get(z.anim) : Value();
    };
    EXPECT_EQ(*read("playing").As<std::string>(), "") << "nothing plays yet";
    ASSERT_TRUE(z.anim->Play("swing"));
    for (int i = 0; i < 15; ++i)
        w.RunFrame(1.0 / 60.0);
    EXPECT_EQ(*read("playing").As<std::string>(), "swing");
    double d = 0;
    ASSERT_TRUE(read("playingTime").AsNumber(d));
    EXPECT_NEAR(d, 0.25, 1e-4);
    ASSERT_TRUE(read("playingWeight").AsNumber(d));
    EXPECT_EQ(d, 1.0);
    ASSERT_TRUE(read("playingSpeed").AsNumber(d));
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(type.FindField("playing"), nullptr) << "a read-out is no data field";

    Animator* animator = w.CreateObject("door").AddComponent<Animator>();
    EXPECT_EQ(*animator->Type().FindReadout("state")->get(animator).As<std::string>(), "")
        << "no controller, no state";

    LogCapture log;
    ClipFromJson(json{{"name", "typo"}, {"events", json::array({{{"time", 0}, {"function", "Hti"}}})}},
                 "typo.json");
    ClipFromJson(json{{"name", "fine"}, {"events", json::array({{{"time", 0}, {"function", "Hit"}}})}},
                 "fine.json");
    EXPECT_TRUE(log.Contains("typo.json: events[0]: no component type receives the function 'Hti'"));
    // Both clips are loaded but never played, so the check happens at load. The single warning
    // belongs to 'Hti'; 'Hit' is received by EventRecorder and passes silently.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(AnimationComponent, MixingTransformByBoneAndMissingPathsAreLogged) {
    World w;
    LogCapture log;
    Zombie z = MakeZombie(w);
    z.anim->AddClip(ClipFromJson(
        json{{"name", "ghost"},
             {"tracks", json::array({{{"path", "nobody/here"}, {"position", json::array({{0, 1, 1, 1}})}}})}},
        "ghost"));
    // Limits swing to the arm. The opacity curve sits on the root, outside that branch, so it must
    // not be applied: with it, one frame would give 1 - 1/60, about 0.983.
    z.anim->AddMixingTransform("swing", z.arm->transform);
    z.anim->Play("swing");
    z.anim->Blend("ghost", 1, 0);
    w.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(log.Contains("nobody/here"));
    EXPECT_TRUE(log.Contains("zombie"));
    EXPECT_NEAR(z.rec->opacity, 1.0f, 1e-6f) << "the opacity curve is outside the mixing transform";
    EXPECT_GT(z.arm->transform.localPosition().x, 0.0f);
}

TEST(AnimatorComponent, DoorMachineFromDataTellsStatesByTagAndPlaysItsClip) {
    ClipLibrary::Instance().SetFolder(
        std::string(std::getenv("DROPZONE_ROOT") ? std::getenv("DROPZONE_ROOT") : ".") + "/data/animations");
    World w;
    GameObject& door = w.CreateObject("door");
    GameObject& hinge = w.CreateObject("hinge", &door);
    auto* rec = door.AddComponent<EventRecorder>();
    auto* animator = door.AddComponent<Animator>();
    animator->SetController(LoadController("door"));
    ASSERT_NE(animator->Machine().Controller(), nullptr);
    w.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("0"));
    animator->SetBool("closedDoor", false);
    animator->SetBool("breakDoorForward", true);
    for (int i = 0; i < 90; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("2"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.OpenForward"));
    EXPECT_NEAR(hinge.transform.localEulerAngles().y, 90.0f, 0.5f);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].first, "DoorSound");
    LogCapture log;
    animator->SetBool("noSuchFlag", true);
    // The second set of the same unknown name adds no warning, so a caller that does this each
    // frame does not fill the log.
    animator->SetBool("noSuchFlag", true);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

ControllerPtr WalkerController() {
    // The clip goes into the library before the controller that refers to it by name is built. Its
    // track has an empty path, so it moves the animated object itself: 1.5 units along z per
    // one-second loop.
    ClipLibrary::Instance().Add(ClipFromJson(
        json{{"name", "walk-forward"},
             {"wrapMode", "loop"},
             {"tracks",
              json::array({{{"path", ""}, {"position", json::array({{0, 0, 0, 0}, {1, 0, 0, 1.5}})}}})}},
        "walk-forward"));
    return ControllerFromJson(
        json::parse(R"({"layers": [{"states": [{"name": "Walk", "clip": "walk-forward"}]}],
                                              "lookAt": {"head": "spine/head", "spine": ["spine"]}})"),
        "walker.json");
}

TEST(AnimatorComponent, RootMotionMovesTheObjectAlongItsFacingOrGoesToTheCallback) {
    World w;
    GameObject& man = w.CreateObject("man");
    man.transform.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))); // facing +x
    auto* animator = man.AddComponent<Animator>();
    animator->applyRootMotion = true;
    animator->SetController(WalkerController());
    for (int i = 0; i < 60; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    EXPECT_NEAR(man.transform.position().x, 1.5f, 1e-2f);
    EXPECT_NEAR(man.transform.position().z, 0.0f, 1e-3f);
    // Handed to a callback (a character mover would take it), the transform is left alone.
    glm::vec3 handed(0);
    // deltaPosition is already turned to the object's facing: its sum over the second loop is
    // again 1.5 in x, not in z.
    animator->onAnimatorMove = [&](Animator& a) { handed += a.deltaPosition(); };
    for (int i = 0; i < 60; ++i) {
        w.RunFrame(1.0 / 60.0);
    }
    EXPECT_NEAR(man.transform.position().x, 1.5f, 1e-2f);
    EXPECT_NEAR(handed.x, 1.5f, 1e-2f);
}

TEST(AnimatorComponent, LookAtTurnsTheHeadTowardThePoint) {
    World w;
    GameObject& man = w.CreateObject("man");
    GameObject& spine = w.CreateObject("spine", &man);
    GameObject& head = w.CreateObject("head", &spine);
    spine.transform.SetLocalPosition({0, 1, 0});
    head.transform.SetLocalPosition({0, 0.7f, 0});
    auto* animator = man.AddComponent<Animator>();
    animator->SetController(WalkerController());
    // The head is at 1 + 0.7 = 1.7, as high as the target, so the turn is level and purely about
    // y.
    const glm::vec3 target(3, 1.7f, 3); // 45 degrees to the right
    animator->SetLookAtPosition(target);
    animator->SetLookAtWeight(1, 0.2f, 1, 1, 1);
    w.RunFrame(1.0 / 60.0);
    const glm::vec3 f = head.transform.forward();
    const glm::vec3 want = glm::normalize(target - head.transform.position());
    EXPECT_NEAR(glm::dot(f, want), 1.0f, 1e-4f);
    // The spine took a part of the turn (a fifth, shared over one bone).
    EXPECT_NEAR(glm::degrees(std::atan2(spine.transform.forward().x, spine.transform.forward().z)), 9.0f,
                0.5f);
    animator->SetLookAtWeight(0);
    // The walk clip keys only the object's own position, so nothing in it resets the turned bones;
    // they are put straight by hand to show that a weight of 0 leaves them so.
    head.transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
    spine.transform.SetLocalRotation(glm::quat(1, 0, 0, 0));
    w.RunFrame(1.0 / 60.0);
    EXPECT_NEAR(head.transform.forward().z, 1.0f, 1e-5f);
}

TEST(AnimationSystem, LivesWhileComponentsNeedIt) {
    World w;
    EXPECT_EQ(w.GetSystem<AnimationSystem>(), nullptr);
    GameObject& a = w.CreateObject("a");
    a.AddComponent<Animation>();
    a.AddComponent<Animator>();
    EXPECT_NE(w.GetSystem<AnimationSystem>(), nullptr);
    // Takes both components away together. The frame after it gives the world time to finish the
    // removal before the system is looked up.
    w.Destroy(a);
    w.RunFrame(1.0 / 60.0);
    EXPECT_EQ(w.GetSystem<AnimationSystem>(), nullptr);
}

} // namespace
} // namespace dz
