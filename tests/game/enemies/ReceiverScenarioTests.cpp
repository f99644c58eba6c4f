// The damage receivers on their templates, through the scenario runner: head hits through upward
// delivery, hits on the dead, the ragdoll target's body parts and its getting up, the beast's
// kill and wreck, both kinds of glass, the props, and the delivery rules.

#include "game/enemies/RagdollBudget.h"
#include "tests/game/enemies/EnemyScenario.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

namespace dz::test {
namespace {

constexpr double kDt = 0.02; // one physics step a frame

json Ground() {
    return json::parse(R"({"name": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [60, 1, 60]},
                           "components": [{"type": "BoxCollider"}]})");
}

json Instance(const std::string& tpl, const std::string& name, const json& position,
              const json& overrides = {}) {
    json o = {{"template", tpl}, {"name", name}, {"transform", {{"position", position}}}};
    if (!overrides.is_null())
        o["overrides"] = overrides;
    return o;
}

json WithScore(json objects) {
    objects.push_back(Ground());
    objects.push_back({{"template", "ScoreManager"}, {"name", "ScoreManager"}});
    return objects;
}

json Damage(const std::string& path, const json& amount) {
    return SendTo(path, "ApplyDamage", amount, "upward");
}

// How many times `event` ("created", "destroyed") happened to the object at `path`; the frame of
// the last one.
int Count(const ScenarioOutput& o, const std::string& event, const std::string& path, int* frame = nullptr) {
    int n = 0;
    for (const json& e : o.events)
        if (e.value("event", "") == event && e.value("path", "") == path) {
            ++n;
            if (frame)
                *frame = e["frame"].get<int>();
        }
    return n;
}

int Created(const ScenarioOutput& o, const std::string& path, int* frame = nullptr) {
    return Count(o, "created", path, frame);
}

int Destroyed(const ScenarioOutput& o, const std::string& path, int* frame = nullptr) {
    return Count(o, "destroyed", path, frame);
}

// A bullet of 30 on the head collider with a multiplier of 3 takes 90; the next one on the body
// takes 30. Each accepted hit plays the hit sound and lights the marker; the head's mark is
// cleared by the body's receiver in the same delivery.
TEST(ZombieDamage, HeadMultiplierThroughUpwardDelivery) {
    json s = Scenario(WithScore({Instance("Zombie", "Zombie", {0, 0, 5},
                                          {{"", {{"EnemyDamageNew", {{"hitPoints", 200}}}}}})}),
                      6, kDt);
    s["trace"] = json::array({"sound"});
    At(s, 1, "send", Damage("Zombie/Hips/Spine/Head", 30.0));
    At(s, 3, "send", Damage("Zombie/Hips/Spine", 30.0));
    for (int f : {0, 1, 3})
        At(s, f, "probe",
           json::array({ProbeOf("Zombie", "EnemyDamageNew", "hitPoints"),
                        ProbeOf("Zombie", "EnemyDamageNew", "headshot"),
                        ProbeOf("ScoreManager", "ManagerScore", "alphaHit")}));
    ScenarioOutput o = RunScenarioJson(s, "zombie head");
    EXPECT_FLOAT_EQ(o.Number(0, "Zombie", "EnemyDamageNew", "hitPoints"), 200.0f);
    EXPECT_FLOAT_EQ(o.Number(1, "Zombie", "EnemyDamageNew", "hitPoints"), 110.0f);
    EXPECT_EQ(o.Probe(1, "Zombie", "EnemyDamageNew", "headshot"), false);
    EXPECT_FLOAT_EQ(o.Number(3, "Zombie", "EnemyDamageNew", "hitPoints"), 80.0f);
    EXPECT_FLOAT_EQ(o.Number(1, "ScoreManager", "ManagerScore", "alphaHit"), 1.0f - 0.02f);
    EXPECT_EQ(o.Sounds("hit_marker").size(), 2u);
}

// Hits on a dead zombie, beast or prop, or on a ragdoll target that is down, change nothing and
// give no hit feedback. Each row kills with one hit, then hits again.
TEST(DeadReceivers, HitsOnTheDeadGiveNoFeedback) {
    struct Row {
        const char* tpl;
        const char* struck; // path of the struck collider under the instance
        const char* component;
    };
    const std::vector<Row> rows{{"Zombie", "Hips/Spine", "EnemyDamageNew"},
                                {"Beast", "Body", "BeastDamageNew"},
                                {"Crate", "", "ObjectDamageNew"},
                                {"RagdollTarget", "Hips/Spine", "EnemyDamageRagdollNew"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tpl);
        const std::string path = std::string("It") + (*r.struck ? "/" : "") + r.struck;
        // The beast's wreck needs a place: without one it stays dead in the scene.
        json overrides = {{"", {{r.component, {{"hitPoints", 50}}}}}};
        if (std::string(r.tpl) == "Beast")
            overrides[""]["BeastDamageNew"]["deadReplacement"] = nullptr;
        json s = Scenario(WithScore({Instance(r.tpl, "It", {0, 0.5, 5}, overrides)}), 8, kDt);
        s["trace"] = json::array({"sound"});
        At(s, 1, "send", Damage(path, 60.0));
        At(s, 3, "send", Damage(path, 60.0));
        At(s, 4, "send", Damage(path, 5.0));
        At(s, 2, "probe", json::array({ProbeOf("It", r.component, "hitPoints")}));
        At(s, 4, "probe", json::array({ProbeOf("It", r.component, "hitPoints")}));
        ScenarioOutput o = RunScenarioJson(s, r.tpl);
        EXPECT_FLOAT_EQ(o.Number(2, "It", r.component, "hitPoints"), -10.0f);
        EXPECT_FLOAT_EQ(o.Number(4, "It", r.component, "hitPoints"), -10.0f);
        const auto hits = o.Sounds("hit_marker");
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].first, 1);
    }
}

// A zombie carried along at 3 units/s dies into a ragdoll that moves on at that speed: its bones
// turn dynamic and solid and fly forward while falling. The kill is sent before frame 10, at game
// time 0.2; destryAfter (6 s) later, in frame 309 (game time 6.2 after it), the destroy effect
// appears at the hips, and 0.05 s later the zombie is gone.
TEST(ZombieDamage, RagdollDeathHandsOnTheVelocityThenCleansUp) {
    json s = Scenario(WithScore({Instance("Zombie", "Zombie", {0, 0, 5})}), 320, kDt);
    s["trace"] = json::array({"object"});
    for (int f = 0; f < 10; ++f)
        At(s, f, "set",
           {{"path", "Zombie"},
            {"component", "Transform"},
            {"field", "position"},
            {"value", {0.06 * f, 0, 5}}});
    At(s, 10, "send", Damage("Zombie/Hips/Spine", 500.0));
    const json bones = json::array(
        {ProbeOf("Zombie/Hips", "Transform", "position"), ProbeOf("Zombie/Hips", "Rigidbody", "isKinematic"),
         ProbeOf("Zombie/Hips/Spine/Head", "BoxCollider", "isTrigger"),
         ProbeOf("Zombie", "EnemyDamageNew", "vel"), ProbeOf("Zombie", "EnemyDamageNew", "enabled"),
         ProbeOf("Zombie", "CharacterMover", "enabled"),
         ProbeOf("Zombie/Hips/Spine", "Rigidbody", "velocity")});
    for (int f : {9, 10, 11, 12, 13})
        At(s, f, "probe", bones);
    ScenarioOutput o = RunScenarioJson(s, "zombie ragdoll");
    EXPECT_EQ(o.Probe(9, "Zombie/Hips", "Rigidbody", "isKinematic"), true);
    EXPECT_EQ(o.Probe(9, "Zombie/Hips/Spine/Head", "BoxCollider", "isTrigger"), true);
    EXPECT_NEAR(o.Axis(9, "Zombie", "EnemyDamageNew", "vel", 0), 3.0f, 1e-3f);
    EXPECT_EQ(o.Probe(9, "Zombie", "EnemyDamageNew", "enabled"), true);
    EXPECT_EQ(o.Probe(10, "Zombie", "EnemyDamageNew", "enabled"), false);
    EXPECT_EQ(o.Probe(10, "Zombie", "CharacterMover", "enabled"), false);
    // The spine's body leaves at the zombie's 3 units/s, less what one step's joints and gravity took.
    EXPECT_NEAR(o.Axis(10, "Zombie/Hips/Spine", "Rigidbody", "velocity", 0), 3.0f, 0.3f);
    EXPECT_EQ(o.Probe(10, "Zombie/Hips", "Rigidbody", "isKinematic"), false);
    EXPECT_EQ(o.Probe(10, "Zombie/Hips/Spine/Head", "BoxCollider", "isTrigger"), false);
    // The hips' forward motion over the frames after death: about 3 units/s (joints tug a little).
    const float x11 = o.Axis(11, "Zombie/Hips", "Transform", "position", 0);
    const float x13 = o.Axis(13, "Zombie/Hips", "Transform", "position", 0);
    EXPECT_NEAR((x13 - x11) / (2 * kDt), 3.0f, 0.6f);
    EXPECT_LT(o.Axis(13, "Zombie/Hips", "Transform", "position", 1),
              o.Axis(11, "Zombie/Hips", "Transform", "position", 1));
    int effect = -1, gone = -1;
    EXPECT_EQ(Created(o, "ZombieDust", &effect), 1);
    EXPECT_EQ(Destroyed(o, "Zombie", &gone), 1);
    EXPECT_EQ(effect, 309);
    EXPECT_GE(gone - effect, 2); // 0.05 s: the wait ends in the third frame after
    EXPECT_LE(gone - effect, 3);
}

// A crowd killed at once: the first RagdollBudget::kJointed deaths become jointed ragdolls, the
// ones past the budget rigid corpses: their bones stay as they stood (kinematic), the figure
// rides one body at its root that leaves at the zombie's velocity and topples the way it went,
// with no jump in the frame it dies. Once the budget's window has passed, a death is jointed again.
TEST(ZombieDamage, DeathsPastTheRagdollBudgetBecomeRigidCorpsesKeepingTheirVelocity) {
    constexpr int kCrowd = RagdollBudget::kJointed + 2;
    const int late = static_cast<int>(10 + RagdollBudget::kWindow / kDt) + 5; // the window has passed
    json objects = json::array();
    auto name = [](int i) { return "Z" + std::to_string(i); };
    auto place = [](int i, int frame) {
        return json::array({(i % 13) * 2.5 - 15 + 0.06 * std::min(frame, 10), 0, 5 + (i / 13) * 3});
    };
    for (int i = 0; i <= kCrowd; ++i) // the last one stands apart and dies late
        objects.push_back(Instance("Zombie", name(i), i < kCrowd ? place(i, 0) : json::array({0, 0, -8})));
    json s = Scenario(WithScore(objects), late + 2, kDt);
    for (int f = 0; f < 10; ++f)
        for (int i = 0; i < kCrowd; ++i)
            At(s, f, "set",
               {{"path", name(i)},
                {"component", "Transform"},
                {"field", "position"},
                {"value", place(i, f)}});
    for (int i = 0; i < kCrowd; ++i)
        At(s, 10, "send", Damage(name(i) + "/Hips/Spine", 500.0));
    At(s, late, "send", Damage(name(kCrowd) + "/Hips/Spine", 500.0));
    auto head = [&](int i) { return ProbeOf(name(i) + "/Hips/Spine/Head", "Transform", "position"); };
    for (int i : {0, kCrowd - 3, kCrowd - 2, kCrowd - 1}) {
        At(s, 9, "probe", json::array({head(i)}));
        At(s, 10, "probe", json::array({head(i), ProbeOf(name(i) + "/Hips", "Rigidbody", "isKinematic")}));
        At(s, 120, "probe", json::array({head(i)}));
    }
    for (int i : {kCrowd - 2, kCrowd - 1})
        At(s, 10, "probe", json::array({ProbeOf(name(i), "Rigidbody", "velocity")}));
    At(s, late, "probe", json::array({ProbeOf(name(kCrowd) + "/Hips", "Rigidbody", "isKinematic")}));
    ScenarioOutput o = RunScenarioJson(s, "ragdoll budget");

    struct Row {
        int zombie;
        bool jointed;
    };
    for (const Row& r :
         {Row{0, true}, Row{kCrowd - 3, true}, Row{kCrowd - 2, false}, Row{kCrowd - 1, false}}) {
        SCOPED_TRACE(name(r.zombie));
        const std::string h = name(r.zombie) + "/Hips/Spine/Head";
        EXPECT_EQ(o.Probe(10, name(r.zombie) + "/Hips", "Rigidbody", "isKinematic"), !r.jointed);
        // No jump: the head moves on by about one frame's travel (0.06) in the frame of the death.
        const glm::vec3 before(o.Axis(9, h, "Transform", "position", 0),
                               o.Axis(9, h, "Transform", "position", 1),
                               o.Axis(9, h, "Transform", "position", 2));
        const glm::vec3 at(o.Axis(10, h, "Transform", "position", 0),
                           o.Axis(10, h, "Transform", "position", 1),
                           o.Axis(10, h, "Transform", "position", 2));
        EXPECT_LT(glm::distance(before, at), 0.15f);
        // Two seconds on it lies on the ground ahead of where it died, either way.
        EXPECT_LT(o.Axis(120, h, "Transform", "position", 1), 0.6f);
        EXPECT_GT(o.Axis(120, h, "Transform", "position", 0), at.x + 0.3f);
        if (!r.jointed) {
            EXPECT_NEAR(o.Axis(10, name(r.zombie), "Rigidbody", "velocity", 0), 3.0f, 0.3f);
            EXPECT_NEAR(o.Axis(10, name(r.zombie), "Rigidbody", "velocity", 2), 0.0f, 0.1f);
        }
    }
    EXPECT_EQ(o.Probe(late, name(kCrowd) + "/Hips", "Rigidbody", "isKinematic"), false);
}

// The ragdoll target: a body-part hit of 30 with a multiplier of 2 takes 60 and pays
// headShotPoints (50) at once; plain hits that follow are ignored until it stands up; a plain hit
// pays pointsToAdd (10) half a second after it lands: sent at game time 0.02, paid in frame 25
// (game time 0.52 after it).
TEST(RagdollTarget, BodyPartHitsCountOnceAndPlainHitsPayLater) {
    json partMultiplier = {{"Hips/Spine/Head", {{"BodyPartsDamageNew", {{"multiplier", 2}}}}}};
    json s = Scenario(WithScore({Instance("RagdollTarget", "Plain", {-2, 0, 5}),
                                 Instance("RagdollTarget", "Part", {2, 0, 5}, partMultiplier)}),
                      80, kDt);
    At(s, 1, "send", Damage("Plain/Hips/Spine", 30.0));
    At(s, 1, "send", Damage("Part/Hips/Spine/Head", 30.0));
    At(s, 3, "send", Damage("Part/Hips/Spine", 30.0)); // ignored: a part hit landed
    ProbeEveryFrame(s, json::array({ProbeOf("Plain", "EnemyDamageRagdollNew", "hitPoints"),
                                    ProbeOf("Part", "EnemyDamageRagdollNew", "hitPoints"),
                                    ProbeOf("Part", "EnemyDamageRagdollNew", "headshot"),
                                    ProbeOf("Plain", "Animation", "playAutomatically"),
                                    ProbeOf("ScoreManager", "ManagerScore", "finalScore")}));
    ScenarioOutput o = RunScenarioJson(s, "ragdoll target");
    EXPECT_FLOAT_EQ(o.Number(1, "Plain", "EnemyDamageRagdollNew", "hitPoints"), 70.0f);
    EXPECT_FLOAT_EQ(o.Number(1, "Part", "EnemyDamageRagdollNew", "hitPoints"), 40.0f);
    EXPECT_EQ(o.Probe(1, "Part", "EnemyDamageRagdollNew", "headshot"), true);
    EXPECT_FLOAT_EQ(o.Number(3, "Part", "EnemyDamageRagdollNew", "hitPoints"), 40.0f);
    // The part's 50 at once; the plain hit's 10 when its half second has passed (frame 1 + 25).
    EXPECT_FLOAT_EQ(o.Number(1, "ScoreManager", "ManagerScore", "finalScore"), 50.0f);
    EXPECT_FLOAT_EQ(o.Number(24, "ScoreManager", "ManagerScore", "finalScore"), 50.0f);
    EXPECT_FLOAT_EQ(o.Number(25, "ScoreManager", "ManagerScore", "finalScore"), 60.0f);
}

// Down and up again: a target whose hit points went below 0 stands up 5 s later with exactly 10
// and its mark cleared (hit at game time 0.02, up in frame 250, at 5.02); one that landed exactly
// on 0 stays down. The head counts double.
TEST(RagdollTarget, StandsUpOnlyWhenHitPointsWentBelowZero) {
    json s = Scenario(WithScore({Instance("RagdollTarget", "Below", {-2, 0, 5}),
                                 Instance("RagdollTarget", "Zero", {2, 0, 5})}),
                      300, kDt);
    At(s, 1, "send", Damage("Below/Hips/Spine/Head", 60.0)); // 100 - 2 x 60 = -20: down
    At(s, 1, "send", Damage("Zero/Hips/Spine/Head", 50.0));  // 100 - 2 x 50 = 0: down for good
    for (int f : {2, 249, 250, 299})
        At(s, f, "probe",
           json::array({ProbeOf("Below", "EnemyDamageRagdollNew", "hitPoints"),
                        ProbeOf("Below", "EnemyDamageRagdollNew", "headshot"),
                        ProbeOf("Zero", "EnemyDamageRagdollNew", "hitPoints")}));
    ScenarioOutput o = RunScenarioJson(s, "target up");
    EXPECT_FLOAT_EQ(o.Number(2, "Below", "EnemyDamageRagdollNew", "hitPoints"), -20.0f);
    EXPECT_EQ(o.Probe(2, "Below", "EnemyDamageRagdollNew", "headshot"), true);
    EXPECT_FLOAT_EQ(o.Number(249, "Below", "EnemyDamageRagdollNew", "hitPoints"), -20.0f);
    EXPECT_FLOAT_EQ(o.Number(250, "Below", "EnemyDamageRagdollNew", "hitPoints"), 10.0f);
    EXPECT_EQ(o.Probe(250, "Below", "EnemyDamageRagdollNew", "headshot"), false);
    EXPECT_FLOAT_EQ(o.Number(299, "Zero", "EnemyDamageRagdollNew", "hitPoints"), 0.0f);
}

// A beast killed by damage pays rewardPoints once, leaves its wreck and is removed; a second
// hit in the same frame (it goes at the end of the frame) is ignored. A knife stab kills a full
// beast at once and pays exactly 1000.
TEST(BeastDamage, KillPaysOnceWithItsWreck) {
    json s = Scenario(
        WithScore({Instance("Beast", "Shot", {-2, 0, 5}), Instance("Beast", "Stabbed", {2, 0, 5})}), 4, kDt);
    s["trace"] = json::array({"object", "sound"});
    At(s, 1, "send", Damage("Shot/Body", 61.0));
    At(s, 1, "send", Damage("Shot/Body", 61.0));
    At(s, 2, "send", SendTo("Stabbed/Body", "ApplyKnifeDamage", 1.0, "upward"));
    At(s, 1, "probe",
       json::array({ProbeOf("ScoreManager", "ManagerScore", "finalScore"),
                    ProbeOf("ScoreManager", "ManagerScore", "killedEnemies")}));
    At(s, 2, "probe",
       json::array({ProbeOf("ScoreManager", "ManagerScore", "finalScore"),
                    ProbeOf("ScoreManager", "ManagerScore", "killedEnemies")}));
    ScenarioOutput o = RunScenarioJson(s, "beast kill");
    EXPECT_FLOAT_EQ(o.Number(1, "ScoreManager", "ManagerScore", "finalScore"), 200.0f);
    EXPECT_EQ(o.Probe(1, "ScoreManager", "ManagerScore", "killedEnemies"), 1);
    EXPECT_FLOAT_EQ(o.Number(2, "ScoreManager", "ManagerScore", "finalScore"), 1200.0f);
    EXPECT_EQ(o.Probe(2, "ScoreManager", "ManagerScore", "killedEnemies"), 2);
    EXPECT_EQ(Created(o, "BeastWreck"), 2);
    EXPECT_EQ(Destroyed(o, "Shot"), 1);
    EXPECT_EQ(Destroyed(o, "Stabbed"), 1);
    EXPECT_EQ(o.Sounds("hit_marker").size(), 1u); // the knife kill plays no hit sound
    EXPECT_EQ(o.Sounds("impact_body_1").size() + o.Sounds("impact_body_2").size(), 1u);
}

// A knife stab on a zombie does nothing: only beasts take ApplyKnifeDamage.
TEST(ZombieDamage, KnifeDamageHasNoReceiverOnAZombie) {
    json s = Scenario(WithScore({Instance("Zombie", "Zombie", {0, 0, 5})}), 2, kDt);
    s["trace"] = json::array({"message"});
    At(s, 0, "send", SendTo("Zombie/Hips/Spine", "ApplyKnifeDamage", 500.0, "upward"));
    At(s, 0, "probe", json::array({ProbeOf("Zombie", "EnemyDamageNew", "hitPoints")}));
    ScenarioOutput o = RunScenarioJson(s, "knife on zombie");
    EXPECT_FLOAT_EQ(o.Number(0, "Zombie", "EnemyDamageNew", "hitPoints"), 100.0f);
    bool seen = false;
    for (const json& e : o.events)
        if (e.value("message", "") == "ApplyKnifeDamage") {
            seen = true;
            EXPECT_EQ(e["receivers"], 0);
        }
    EXPECT_TRUE(seen);
}

// glassBreaker: 50, 40, 30, 20, 10, 0 - five hits leave the pane, the sixth breaks it into a clone
// of GlassBroken under it and switches its renderer and collider off; later hits do nothing; the
// pane's object goes 5 s after the break (sent at game time 0.12, gone in frame 255). Breakit breaks an
// untouched pane on the next frame.
TEST(Glass, BreakerBreaksOnTheSixthHitAndOnBreakit) {
    json s = Scenario(WithScore({Instance("GlassBreakerPane", "Pane", {0, 1.2, 5}),
                                 Instance("GlassBreakerPane", "Other", {4, 1.2, 5})}),
                      270, kDt);
    s["trace"] = json::array({"object", "sound"});
    for (int f = 1; f <= 7; ++f)
        At(s, f, "send", Damage("Pane", 25.5));
    At(s, 10, "set",
       {{"path", "Other"}, {"component", "glassBreaker"}, {"field", "Breakit"}, {"value", true}});
    for (int f : {5, 6, 7, 10})
        At(s, f, "probe",
           json::array({ProbeOf("Pane", "glassBreaker", "health"), ProbeOf("Other", "glassBreaker", "health"),
                        ProbeOf("Other", "glassBreaker", "Breakit")}));
    ScenarioOutput o = RunScenarioJson(s, "glass breaker");
    EXPECT_EQ(o.Probe(5, "Pane", "glassBreaker", "health"), 0);
    EXPECT_EQ(o.Probe(6, "Pane", "glassBreaker", "health"), -10);
    EXPECT_EQ(o.Probe(7, "Pane", "glassBreaker", "health"), -10);
    EXPECT_EQ(o.Probe(10, "Other", "glassBreaker", "health"), 50);
    EXPECT_EQ(o.Probe(10, "Other", "glassBreaker", "Breakit"), false);
    int broke = -1;
    EXPECT_EQ(Created(o, "GlassBroken", &broke), 2);
    EXPECT_EQ(o.Sounds("glass_break").size(), 2u);
    int gone = -1;
    EXPECT_EQ(Destroyed(o, "Pane", &gone), 1);
    EXPECT_EQ(gone, 255);
}

// GlassScriptNew with explPos at zero: a float hit reaches its integer receiver truncated (30.9 ->
// 30, exactly its hit points), the pane breaks 0.1 s later (hit at game time 0.02, broken in frame
// 5) without flinging its shards, which hang where they were until removeGlassAfter (4 s) has
// passed (frame 205); then they go and the component is off.
// A second pane given a blast centre throws its shards away from it.
TEST(Glass, ScriptPaneShattersWithoutFlingingUnlessABlastWasGiven) {
    json s = Scenario(WithScore({Instance("GlassPane", "Quiet", {0, 1.2, 5}),
                                 Instance("GlassPane", "Blasted", {6, 1.2, 5},
                                          {{"", {{"GlassScriptNew", {{"explPos", {6, 1.2, 3}}}}}}})}),
                      220, kDt);
    s["trace"] = json::array({"object", "sound"});
    At(s, 1, "send", Damage("Quiet/Pane", 30.9));
    At(s, 1, "send", Damage("Blasted/Pane", 30.9));
    const json probes = json::array({ProbeOf("Quiet", "GlassScriptNew", "hitPoints"),
                                     ProbeOf("Quiet", "GlassScriptNew", "shatter"),
                                     ProbeOf("Quiet/Shattered", "GameObject", "active"),
                                     ProbeOf("Quiet/Shattered/Shard00", "Transform", "position"),
                                     ProbeOf("Blasted/Shattered/Shard00", "Transform", "position"),
                                     ProbeOf("Blasted", "GlassScriptNew", "explPos")});
    for (int f : {1, 4, 5, 20, 204})
        At(s, f, "probe", probes);
    ScenarioOutput o = RunScenarioJson(s, "glass script");
    EXPECT_FLOAT_EQ(o.Number(1, "Quiet", "GlassScriptNew", "hitPoints"), 0.0f);
    EXPECT_EQ(o.Probe(1, "Quiet", "GlassScriptNew", "shatter"), true);
    EXPECT_EQ(o.Probe(4, "Quiet/Shattered", "GameObject", "active"), false);
    EXPECT_EQ(o.Probe(5, "Quiet/Shattered", "GameObject", "active"), true);
    int paneGone = -1;
    EXPECT_EQ(Destroyed(o, "Quiet/Pane", &paneGone), 1);
    EXPECT_EQ(paneGone, 5);
    EXPECT_EQ(o.Probe(5, "Quiet/Shattered/Shard00", "Transform", "position"),
              o.Probe(204, "Quiet/Shattered/Shard00", "Transform", "position"));
    // Thrown at (pane - blast) x 0.5 = (0, 0, 1) units/s, then falling.
    EXPECT_GT(o.Axis(20, "Blasted/Shattered/Shard00", "Transform", "position", 2),
              o.Axis(5, "Blasted/Shattered/Shard00", "Transform", "position", 2) + 0.2f);
    EXPECT_EQ(o.Probe(5, "Blasted", "GlassScriptNew", "explPos"), json::array({0.0, 0.0, 0.0}));
    int shardsGone = -1;
    EXPECT_EQ(Destroyed(o, "Quiet/Shattered", &shardsGone), 1);
    EXPECT_EQ(shardsGone, 205);
    EXPECT_EQ(o.Sounds("glass_break").size(), 2u);
}

// The delivery rules: a message that needs a receiver and finds none writes one error line;
// an inactive object receives nothing; a number with a fraction reaches an integer receiver
// truncated toward zero.
TEST(DeliveryRules, RequiredMissingInactiveAndFloatToInteger) {
    json s = Scenario(WithScore({Instance("GlassPane", "Pane", {0, 1.2, 5}),
                                 Instance("Crate", "Crate", {3, 0.5, 5}),
                                 {{"name", "Camera"}}}),
                      4, kDt);
    s["trace"] = json::array({"log", "message"});
    At(s, 0, "send", {{"path", "Camera"}, {"message", "KnifeAttack"}, {"required", true}});
    At(s, 0, "set", {{"path", "Crate"}, {"component", "GameObject"}, {"field", "active"}, {"value", false}});
    At(s, 1, "send", Damage("Crate", 100.0));
    At(s, 1, "send", Damage("Pane/Pane", 7.99));
    At(s, 2, "send", Damage("Pane/Pane", -2.5)); // toward zero: -2, so 30 - 7 + 2
    for (int f : {1, 2})
        At(s, f, "probe",
           json::array({ProbeOf("Pane", "GlassScriptNew", "hitPoints"),
                        ProbeOf("Crate", "ObjectDamageNew", "hitPoints")}));
    ScenarioOutput o = RunScenarioJson(s, "delivery rules");
    int errors = 0, unreceived = 0;
    for (const json& e : o.events) {
        if (e.value("event", "") == "log" && e.value("level", "") == "error")
            ++errors;
        if (e.value("event", "") == "unreceived")
            ++unreceived;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(unreceived, 1);
    EXPECT_FLOAT_EQ(o.Number(1, "Crate", "ObjectDamageNew", "hitPoints"), 40.0f);
    EXPECT_FLOAT_EQ(o.Number(1, "Pane", "GlassScriptNew", "hitPoints"), 23.0f);
    EXPECT_FLOAT_EQ(o.Number(2, "Pane", "GlassScriptNew", "hitPoints"), 25.0f);
}

// The range opens and plays: walking back from the firing line's bench with the touch stick, then
// with the keys' axis, moves the player, and nothing in it logs an error.
TEST(RangeScene, OpensAndWalksWithKeysAndTouch) {
    json s = {{"scene", "data/scenes/range.json"}, {"seed", 1},
              {"frameTime", 1.0 / 60.0},           {"frames", 240},
              {"trace", json::array({"log"})},     {"timeline", json::array()}};
    At(s, 0, "touch", {{"stick", "TouchControls/Joystick"}, {"value", {0, -1}}});
    At(s, 110, "touch", {{"stick", "TouchControls/Joystick"}, {"value", {0, 0}}});
    At(s, 120, "axis", {{"Vertical", -1.0}});
    for (int f : {0, 110, 120, 239})
        At(s, f, "probe", json::array({ProbeOf("Player", "Transform", "position")}));
    ScenarioOutput o = RunScenarioJson(s, "range");
    const float z0 = o.Axis(0, "Player", "Transform", "position", 2);
    const float z1 = o.Axis(110, "Player", "Transform", "position", 2);
    const float z2 = o.Axis(120, "Player", "Transform", "position", 2);
    const float z3 = o.Axis(239, "Player", "Transform", "position", 2);
    EXPECT_LT(z1 - z0, -1.0f) << "touch";
    EXPECT_LT(z3 - z2, -1.0f) << "keys";
    for (const json& e : o.events)
        EXPECT_NE(e.value("level", ""), "error") << e.dump();
}

} // namespace
} // namespace dz::test
