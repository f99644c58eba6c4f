// The quick knife through the real runner: a knife object 1 unit up at the origin looking along
// +z with its tip 1 unit ahead, and one struck object straight ahead. Frames are 1/64 s and the
// stab is sent before frame 4 (game time 4/64 = 0.0625 s), so its 0.3 s window ends when the game
// time reaches 0.3625 s: in frame 23 (time 24/64 = 0.375). The ray is tested in frames 4..23,
// twenty frames.

#include "tests/game/enemies/EnemyScenario.h"

#include "engine/core/Component.h"
#include "game/Messages.h"

namespace dz::test {

// What the knife's messages reach: the amounts and how many arrived, per kind.
class KnifeTarget : public Component {
public:
    float knifeTaken = 0;
    int knifeHits = 0;
    float damageTaken = 0;
    int damageHits = 0;
    void ApplyKnifeDamage(float amount) {
        knifeTaken += amount;
        ++knifeHits;
    }
    void ApplyDamage(float amount) {
        damageTaken += amount;
        ++damageHits;
    }
    static void Reflect(TypeBuilder<KnifeTarget>& t) {
        DZ_FIELDS(t, knifeTaken, knifeHits, damageTaken, damageHits);
        t.Message(msg::ApplyKnifeDamage, &KnifeTarget::ApplyKnifeDamage);
        t.Message(msg::ApplyDamage, &KnifeTarget::ApplyDamage);
    }
};
DZ_REGISTER_COMPONENT(KnifeTarget)

namespace {

constexpr int kStabFrame = 4;
constexpr int kWindowFrames = 20;
constexpr int kLastWindowFrame = kStabFrame + kWindowFrames - 1;

json KnifeObject() {
    return json::parse(R"({
      "name": "Knife", "transform": {"position": [0, 1, 0]},
      "components": [
        {"type": "AudioSource"},
        {"type": "MeleeKnifeNew", "fields": {
          "knifeGO": "Knife/Model", "go": "Knife/Tip", "slash": "knife_swing",
          "audioConcrete": "knife_scrape_loop", "audioEnemy": "knife_hit_body", "audioMetal": "knife_hit_metal",
          "defaultParticles": "ImpactDust", "bloodParticles": "ImpactBlood", "woodParticles": "ImpactWood",
          "metalParticles": "ImpactSparks", "concreteParticles": "ImpactDust"}}
      ],
      "children": [
        {"name": "Tip", "transform": {"position": [0, 0, 1]}},
        {"name": "Model", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}}]}
      ]})");
}

// A 1-unit box whose near face lies `distance` ahead of the knife.
json Struck(const std::string& name, const std::string& tag, float distance, float x = 0) {
    return {{"name", name},
            {"tag", tag},
            {"transform", {{"position", {x, 1, distance + 0.5f}}}},
            {"components", json::array({{{"type", "BoxCollider"}}, {{"type", "KnifeTarget"}}})}};
}

json Stab(const json& objects, int frames = 40) {
    json s = Scenario(objects, frames, 1.0 / 64.0);
    At(s, kStabFrame, "send", SendTo("Knife", "KnifeAttack"));
    s["trace"] = {"sound", "object"};
    return s;
}

int Created(const ScenarioOutput& out, const std::string& name) {
    int n = 0;
    for (const json& e : out.events)
        if (e.value("event", "") == "created" && e.value("path", "").ends_with("/" + name))
            ++n;
    return n;
}

struct SurfaceCase {
    const char* tag;
    float distance;
    float knifeTaken; // ApplyKnifeDamage summed over the window
    int damageHits;   // ApplyDamage deliveries
    float damageTaken;
    const char* particles; // template cloned on the struck object ("" none)
    int particleCount;
    const char* sound; // first sound after the slash ("" none)
    float volume;
};

class KnifeSurfaces : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(KnifeSurfaces, DamageParticlesAndSoundFollowTheStruckTag) {
    const SurfaceCase& c = GetParam();
    json s = Stab(json::array({KnifeObject(), Struck("Target", c.tag, c.distance)}));
    At(s, 39, "probe",
       json::array({ProbeOf("Target", "KnifeTarget", "knifeTaken"),
                    ProbeOf("Target", "KnifeTarget", "damageHits"),
                    ProbeOf("Target", "KnifeTarget", "damageTaken")}));
    ScenarioOutput out = RunScenarioJson(s, std::string("knife_") + c.tag);
    EXPECT_EQ(out.Number(39, "Target", "KnifeTarget", "knifeTaken"), c.knifeTaken) << c.tag;
    EXPECT_EQ(out.Number(39, "Target", "KnifeTarget", "damageHits"), c.damageHits) << c.tag;
    EXPECT_EQ(out.Number(39, "Target", "KnifeTarget", "damageTaken"), c.damageTaken) << c.tag;
    for (const char* p : {"ImpactDust", "ImpactBlood", "ImpactWood", "ImpactSparks"})
        EXPECT_EQ(Created(out, p), std::string(p) == c.particles ? c.particleCount : 0) << c.tag << " " << p;
    // The slash sounds at the stab, 1 unit above the knife, at 0.4.
    const auto slash = out.Sounds("knife_swing");
    ASSERT_EQ(slash.size(), 1u);
    EXPECT_EQ(slash[0], std::make_pair(kStabFrame, 0.4f));
    int impacts = 0;
    for (const char* clip : {"knife_scrape_loop", "knife_hit_body", "knife_hit_metal"}) {
        const auto heard = out.Sounds(clip);
        if (c.sound == std::string(clip)) {
            ASSERT_FALSE(heard.empty()) << c.tag;
            EXPECT_EQ(heard[0], std::make_pair(kStabFrame, c.volume)) << c.tag;
        }
        impacts += static_cast<int>(heard.size());
    }
    if (*c.sound == 0) {
        EXPECT_EQ(impacts, 0) << c.tag;
    }
}

// Twenty window frames; 300 a stab; glass takes 10000 on each of the twenty.
INSTANTIATE_TEST_SUITE_P(
    Tags, KnifeSurfaces,
    ::testing::Values(
        SurfaceCase{"Enemy", 2.5f, 300, 0, 0, "ImpactBlood", 1, "knife_hit_body", 1.0f},
        SurfaceCase{"Wood", 2.5f, 0, 1, 300, "ImpactWood", kWindowFrames, "", 0},
        SurfaceCase{"Metal", 2.5f, 0, 1, 300, "ImpactSparks", kWindowFrames, "knife_hit_metal", 1.0f},
        SurfaceCase{"SentryGun", 2.5f, 0, 1, 300, "ImpactSparks", kWindowFrames, "", 0},
        SurfaceCase{"Glass", 2.5f, 0, kWindowFrames, 10000.0f * kWindowFrames, "", 0, "", 0},
        SurfaceCase{"Concrete", 2.5f, 0, 0, 0, "ImpactDust", kWindowFrames, "knife_scrape_loop", 0.3f},
        SurfaceCase{"Untagged", 2.5f, 0, 0, 0, "ImpactDust", kWindowFrames, "knife_scrape_loop", 0.3f},
        SurfaceCase{"Player", 2.5f, 0, 0, 0, "", 0, "", 0},
        // The range is exclusive: a hair inside hits, exactly at it nothing happens.
        SurfaceCase{"Enemy", 2.99f, 300, 0, 0, "ImpactBlood", 1, "knife_hit_body", 1.0f},
        SurfaceCase{"Enemy", 3.0f, 0, 0, 0, "", 0, "", 0}, SurfaceCase{"Wood", 3.0f, 0, 0, 0, "", 0, "", 0}),
    [](const auto& info) {
        return std::string(info.param.tag) + (info.param.distance >= 3.0f ? "AtRange" : "") +
               (info.param.distance == 2.99f ? "JustInside" : "");
    });

TEST(Knife, TwoCollidersOfOneEnemyAreStabbedOnceEach) {
    // The enemy's head and chest side by side; the tip swings from the head to the chest in frame
    // 10 and rests there: one stab each, however many frames the ray stays.
    json enemy = {{"name", "Enemy"},
                  {"tag", "Enemy"},
                  {"components", json::array({{{"type", "KnifeTarget"}}})},
                  {"children", json::array({Struck("Head", "Enemy", 2), Struck("Chest", "Enemy", 2, 1.2f)})}};
    enemy["children"][0]["components"] = json::array({{{"type", "BoxCollider"}}});
    enemy["children"][1]["components"] = json::array({{{"type", "BoxCollider"}}});
    json s = Stab(json::array({KnifeObject(), enemy}));
    At(s, 10, "set",
       {{"path", "Knife/Tip"},
        {"component", "Transform"},
        {"field", "localPosition"},
        {"value", {0.48, 0, 1}}});
    At(s, 9, "probe", json::array({ProbeOf("Enemy", "KnifeTarget", "knifeHits")}));
    At(s, 39, "probe",
       json::array(
           {ProbeOf("Enemy", "KnifeTarget", "knifeHits"), ProbeOf("Enemy", "KnifeTarget", "knifeTaken")}));
    ScenarioOutput out = RunScenarioJson(s, "knife_two_colliders");
    EXPECT_EQ(out.Number(9, "Enemy", "KnifeTarget", "knifeHits"), 1);
    EXPECT_EQ(out.Number(39, "Enemy", "KnifeTarget", "knifeHits"), 2);
    EXPECT_EQ(out.Number(39, "Enemy", "KnifeTarget", "knifeTaken"), 600);
    EXPECT_EQ(Created(out, "ImpactBlood"), 2);
}

TEST(Knife, TheConcreteLoopPlaysUntilTheWindowClosesOrTheRayLeavesTheRange) {
    for (const bool moveAway : {false, true}) {
        json s = Stab(json::array({KnifeObject(), Struck("Wall", "Concrete", 2.5f)}));
        // Moved so its face lies exactly at the range: no longer struck.
        if (moveAway)
            At(s, 12, "set",
               {{"path", "Wall"}, {"component", "Transform"}, {"field", "position"}, {"value", {0, 1, 3.5}}});
        for (int f = 0; f < 40; ++f)
            At(s, f, "probe",
               json::array(
                   {ProbeOf("Knife", "AudioSource", "isPlaying"), ProbeOf("Knife", "AudioSource", "loop")}));
        ScenarioOutput out = RunScenarioJson(s, "knife_concrete_loop");
        const int lastPlaying = moveAway ? 11 : kLastWindowFrame - 1;
        for (int f = kStabFrame; f < 40; ++f)
            EXPECT_EQ(out.Probe(f, "Knife", "AudioSource", "isPlaying"), f <= lastPlaying)
                << "frame " << f << (moveAway ? " (moved to the range in frame 12)" : "");
        EXPECT_EQ(out.Probe(kStabFrame, "Knife", "AudioSource", "loop"), true);
        EXPECT_EQ(out.Sounds("knife_scrape_loop").size(), 1u) << "started once, never restarted";
        EXPECT_EQ(Created(out, "ImpactDust"), moveAway ? 12 - kStabFrame : kWindowFrames);
    }
}

TEST(Knife, AStruckBodyIsPushedTowardTheKnifesRight) {
    json body = Struck("Box", "Untagged", 2);
    body["components"].push_back({{"type", "Rigidbody"}, {"fields", {{"useGravity", false}, {"mass", 10}}}});
    json s = Stab(json::array({KnifeObject(), body}));
    At(s, 39, "probe", json::array({ProbeOf("Box", "Rigidbody", "velocity")}));
    ScenarioOutput out = RunScenarioJson(s, "knife_push");
    // 500 a frame as a continuous force on 10 kg: clearly sideways, barely anything else.
    EXPECT_GT(out.Axis(39, "Box", "Rigidbody", "velocity", 0), 1.0f);
    EXPECT_NEAR(out.Axis(39, "Box", "Rigidbody", "velocity", 1), 0.0f, 0.05f);
}

TEST(Knife, ASecondStabOpensANewWindowAndTheKnifeHidesAfterTheLastOnesTail) {
    // Stabs before frames 4, 10 (inside the first window) and 60 (in the shown tail). The second
    // keeps the window open 0.3 s after it (to frame 29, not 23); each resets the struck collider,
    // so the enemy takes 300 three times. The third's tail runs 1 s past its window (frame 79):
    // the knife hides in frame 143, not at the end of an earlier stab's tail.
    json s = Stab(json::array({KnifeObject(), Struck("Target", "Enemy", 2)}), 160);
    At(s, 10, "send", SendTo("Knife", "KnifeAttack"));
    At(s, 60, "send", SendTo("Knife", "KnifeAttack"));
    for (int f = 0; f < 160; ++f)
        At(s, f, "probe",
           json::array({ProbeOf("Knife", "MeleeKnifeNew", "attack"),
                        ProbeOf("Knife/Model", "MeshRenderer", "enabled")}));
    At(s, 159, "probe", json::array({ProbeOf("Target", "KnifeTarget", "knifeHits")}));
    ScenarioOutput out = RunScenarioJson(s, "knife_second_stab");
    EXPECT_EQ(out.Probe(3, "Knife/Model", "MeshRenderer", "enabled"), false) << "hidden until a stab";
    EXPECT_EQ(out.Probe(kStabFrame, "Knife/Model", "MeshRenderer", "enabled"), true);
    EXPECT_EQ(out.Probe(28, "Knife", "MeleeKnifeNew", "attack"), true);
    EXPECT_EQ(out.Probe(29, "Knife", "MeleeKnifeNew", "attack"), false);
    EXPECT_EQ(out.Probe(59, "Knife", "MeleeKnifeNew", "attack"), false);
    EXPECT_EQ(out.Probe(60, "Knife", "MeleeKnifeNew", "attack"), true);
    EXPECT_EQ(out.Probe(120, "Knife/Model", "MeshRenderer", "enabled"), true);
    EXPECT_EQ(out.Probe(142, "Knife/Model", "MeshRenderer", "enabled"), true);
    EXPECT_EQ(out.Probe(143, "Knife/Model", "MeshRenderer", "enabled"), false);
    EXPECT_EQ(out.Number(159, "Target", "KnifeTarget", "knifeHits"), 3);
}

} // namespace
} // namespace dz::test

namespace dz::test {
namespace {

// The range's player presses Q a step from the wood wall: the gun lends its hands, the main
// camera's knife stabs, the wall takes the knife's 300 once and shows splinters frame by frame.
TEST(Knife, OnThePlayersRigQStabsTheWoodWallOfTheRange) {
    json s = {{"scene", "data/scenes/range.json"}, {"seed", 1},
              {"frameTime", 1.0 / 64.0},           {"frames", 140},
              {"timeline", json::array()},         {"trace", {"message", "object"}}};
    At(s, 0, "set",
       {{"path", "Player"},
        {"component", "Transform"},
        {"field", "position"},
        {"value", {-17.5, 1.1, 12.6}}});
    At(s, 100, "press", json::array({"Q"}));
    const std::string camera = "Player/MouseControl/kickGO/CameraHolder/MainCamera";
    At(s, 105, "probe", json::array({ProbeOf(camera, "MeleeKnifeNew", "attack")}));
    ScenarioOutput out = RunScenarioJson(s, "knife_range");
    EXPECT_EQ(out.Probe(105, camera, "MeleeKnifeNew", "attack"), true);
    int stabs = 0, damage = 0;
    for (const json& e : out.events) {
        if (e.value("event", "") != "message")
            continue;
        if (e.value("message", "") == "KnifeAttack" && e.value("receivers", 0) == 1)
            ++stabs;
        if (e.value("message", "") == "ApplyDamage" && e.value("path", "") == "SurfaceBay/WoodWall")
            ++damage;
    }
    EXPECT_EQ(stabs, 1);
    EXPECT_EQ(damage, 1);
    EXPECT_GT(Created(out, "ImpactWood"), 5);
}

} // namespace
} // namespace dz::test
