// Bullets in a running world with physics: the advanced bullet's path, its penetration budget
// against walls with a cost, bodies that stop it, entry and exit surface kinds, frames without
// time, thin walls at high speed, the simple bullet's effects, and the marks' choices by surface.

#include "tests/game/weapons/WeaponWorld.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/BulletMarks.h"
#include "game/weapons/Bullets.h"

#include <cmath>
#include <map>

namespace dz::test {

// Sums the damage that reaches its object.
class TestDamageTaker : public Component {
public:
    float taken = 0.0f;
    int hits = 0;
    // Nothing here calls this directly: the bullets reach it as the message registered in Reflect.
    // hits is counted apart from taken, so a test can tell one strike from two whatever damage
    // each carried.
    void ApplyDamage(float d) {
        taken += d;
        ++hits;
    }
    static void Reflect(TypeBuilder<TestDamageTaker>& t) {
        t.Field("taken", &TestDamageTaker::taken);
        t.Message("ApplyDamage", &TestDamageTaker::ApplyDamage);
    }
};
DZ_REGISTER_COMPONENT(TestDamageTaker)

namespace {

// The cast is unchecked, so this relies on the registry handing back texture assets for the kind
// "texture". The error text is not passed on to the caller.
AssetRef<TextureAsset> Tex(const std::string& name) {
    std::string error;
    return AssetRef<TextureAsset>(
        static_cast<TextureAsset*>(AssetRegistry::Get().Load("texture", name, error)));
}

struct BulletWorld : ::testing::Test {
    World world;
    // Seconds per frame, read anew by each Frames call; the thin wall tests change it before their
    // first frame.
    double dt = 1.0 / 64.0;
    // Names of objects in the order they were created, filled by the hook set in SetUp. Tests
    // clear it right before the action they measure, since their own set-up objects land in it
    // too.
    std::vector<std::string> created;

    // Time scale, random seed and gravity are set outside the world object, so they are set again
    // for each test; otherwise a result could depend on which test ran before.
    void SetUp() override {
        Time::SetTimeScale(1.0f);
        EngineRandom().Seed(3);
        Physics::SetGravity({0, -9.81f, 0});
        world.onObjectCreated = [this](GameObject& o) { created.push_back(o.name); };
    }
    void TearDown() override { Time::SetTimeScale(1.0f); }
    // Zero or a negative n runs no frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(dt);
    }
    // A wall across the path at z, `thick` deep, with a damage taker; cost 0 = no PenetrationNew.
    GameObject& Wall(const std::string& name, float z, float thick, int cost,
                     const std::string& tag = "Concrete") {
        // z is the centre of the wall, so its near face lies at z − thick / 2: a wall at 20 that
        // is 0.1 thick begins at 19.95. It spans x and y from −2 to 2, which leaves room for a
        // bullet's slight drop.
        GameObject& w = world.CreateObject(name);
        w.tag = tag;
        w.transform.SetPosition({0, 0, z});
        w.transform.SetLocalScale({4, 4, thick});
        w.AddComponent<BoxCollider>();
        w.AddComponent<TestDamageTaker>();
        if (cost > 0)
            w.AddComponent<PenetrationNew>()->count = cost;
        return w;
    }
    // Needs an object that carries a TestDamageTaker, as those from Wall do; the component is
    // dereferenced without a check.
    float Taken(GameObject& o) { return o.GetComponent<TestDamageTaker>()->taken; }
    int Hits(GameObject& o) { return o.GetComponent<TestDamageTaker>()->hits; }
    // In info the first value is the damage, the third the penetration budget and the last the
    // speed. Position and component must be in place before SetUp is sent. No frame runs in here,
    // so the caller can still take a Ref or change the bullet before it first moves.
    GameObject& Fire(BulletNew*& out, std::vector<float> info, const glm::vec3& from = {0, 0, 0}) {
        GameObject& b = world.CreateObject("Round");
        b.transform.SetPosition(from);
        out = b.AddComponent<BulletNew>();
        // Longer than the 3 s that the longest test using Fire runs, so a bullet gone by then was
        // ended by what it struck and not by its age.
        out->destroyBulletAfter = 5.0f;
        SendMessage(b, "SetUp", MessageArg(info));
        return b;
    }
};

// With gravity sent as 0 and speed 100 the drop is speed / 25 = 4 units/s², applied after each
// move: after N frames y = −4 · dt² · N(N − 1) / 2 = −4 · 2016 / 4096 = −1.96875 at N = 64; the
// drift (0, 0, 1) with spread 0 adds 1 unit/s forward: z = 101.
TEST_F(BulletWorld, AnAdvancedBulletFallsAfterEachMove) {
    Frames(1);
    BulletNew* bullet = nullptr;
    GameObject& b = Fire(bullet, {10, 50, 6, 0, 0, 100});
    // 64 frames of 1/64 s make exactly one second, so the distance covered in z equals the speed
    // in z: 100 + 1.
    Frames(64);
    const glm::vec3 p = b.transform.position();
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    // This pins the order of move and drop: were the drop applied before each move, y would be −4
    // · 2080 / 4096 = −2.03125, far outside the tolerance.
    EXPECT_NEAR(p.y, -1.96875f, 1e-4f);
    EXPECT_NEAR(p.z, 101.0f, 1e-3f);
    EXPECT_NEAR(bullet->Velocity().y, -4.0f, 1e-4f);
}

TEST_F(BulletWorld, TooFewSetUpValuesAreReportedAndTheShotStays) {
    // Must exist before Fire, because the message is logged while SetUp is handled.
    LogCapture log;
    BulletNew* bullet = nullptr;
    // A Ref and not a plain pointer, as it turns false when the object is destroyed; the assertion
    // below must hold before b is used again.
    Ref<GameObject> b = &Fire(bullet, {10, 50, 6});
    Frames(10);
    EXPECT_TRUE(log.Contains("Round: BulletNew.SetUp needs 6 values, got 3"));
    ASSERT_TRUE(b) << "a bullet without its set-up values lives on";
    EXPECT_EQ(b->transform.position(), glm::vec3(0.0f));
}

// Walls of cost 2, 5 units apart; speed 100 at 64 fps is 1.56 units a frame, so each wall is met
// in its own frame.
struct BudgetCase {
    float budget;
    // Includes the wall that stops the bullet, since that one is damaged too.
    int wallsStruck; // walls that took the bullet's damage
};
class Budgets : public BulletWorld, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(Budgets, PassAsManyWallsAsTheBudgetAllows) {
    std::vector<GameObject*> walls;
    // Walls stand at z = 5, 10, 15 and 20. The largest budget in the table strikes three, so the
    // fourth shows that the bullet does not go on.
    for (int i = 0; i < 4; ++i)
        walls.push_back(&Wall("Wall" + std::to_string(i), 5.0f + 5.0f * static_cast<float>(i), 0.2f, 2));
    Frames(1);
    BulletNew* bullet = nullptr;
    Ref<GameObject> round = &Fire(bullet, {10, 50, GetParam().budget, 1, 0, 100});
    // Far more than needed: at about 1.58 units a frame the last wall is reached after some 13
    // frames.
    Frames(64 * 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Hits(*walls[static_cast<size_t>(i)]), i < GetParam().wallsStruck ? 1 : 0) << "wall " << i;
    EXPECT_FALSE(round) << "the bullet is gone";
}

INSTANTIATE_TEST_SUITE_P(Table, Budgets,
                         ::testing::Values(
                             // 6 → 4 → 2 → 0: the third wall is entered (2 is not below 2), then removed.
                             BudgetCase{6, 3},
                             // 1 < 2: stopped by the first, whose mark and damage still happen.
                             BudgetCase{1, 1},
                             // 4 → 2 → 0: two walls.
                             BudgetCase{4, 2},
                             // 3 → 1, then 1 < 2 stops it in the second.
                             BudgetCase{3, 2}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so budgets that differ only in their fraction would
                             // clash here.
                             return "Budget" + std::to_string(static_cast<int>(info.param.budget));
                         });

TEST_F(BulletWorld, AColliderWithoutACostStopsAnyBudget) {
    GameObject& first = Wall("Plain", 5, 0.2f, 0);
    GameObject& second = Wall("Behind", 10, 0.2f, 0);
    Frames(1);
    BulletNew* bullet = nullptr;
    // The budget of 100 would pay for many walls, so what stops the bullet is the lack of a
    // PenetrationNew and not the amount.
    Fire(bullet, {10, 50, 100, 1, 0, 100});
    Frames(64);
    EXPECT_EQ(Hits(first), 1);
    EXPECT_EQ(Hits(second), 0);
}

TEST_F(BulletWorld, ABodyTakesTheForceAndStopsTheBulletEvenWithACost) {
    // Its cost of 1 is well within the budget of 6, so by cost alone the bullet would go through
    // and strike the wall behind; the Rigidbody makes the difference.
    GameObject& crate = Wall("Crate", 5, 0.5f, 1);
    Rigidbody* body = crate.AddComponent<Rigidbody>();
    body->mass = 1.0f;
    // With gravity on, the fall would work against the small upward push checked at the end.
    body->useGravity = false;
    GameObject& behind = Wall("Behind", 10, 0.2f, 1);
    Frames(1);
    BulletNew* bullet = nullptr;
    Ref<GameObject> round = &Fire(bullet, {10, 50, 6, 1, 0, 100});
    Frames(10);
    EXPECT_EQ(Hits(crate), 1);
    EXPECT_FALSE(round);
    Frames(5);
    EXPECT_GT(body->velocity().z, 0.0f) << "pushed along the path";
    EXPECT_GT(body->velocity().y, 0.0f) << "and a little up";
    EXPECT_EQ(Hits(behind), 0);
}

// A hit box is flesh going in and whatever lies behind it coming out.
TEST_F(BulletWorld, AHitBoxMarksBodyOnEntryAndConcreteOnExit) {
    GameObject& markRoot = world.CreateTemplateObject("Mark");
    markRoot.AddComponent<MeshRenderer>();
    // Still read at the end of the test for the expected textures, so the template's root object
    // has to stay alive until then.
    BulletMarksNew* marks = markRoot.AddComponent<BulletMarksNew>();
    GameObject& bloodRoot = world.CreateTemplateObject("Blood");
    marks->BloodParticles = {AssetRef<Template>(MakeTemplate(bloodRoot, "TestBlood"))};
    marks->concrete = {Tex("mark_concrete_1")};
    marks->transparent = Tex("mark_transparent");
    static int n = 0;
    Template* markTemplate = MakeTemplate(markRoot, "TestMark" + std::to_string(++n));

    // Cost 1 against a budget of 6 lets the bullet leave the box again, without which there would
    // be no exit mark.
    GameObject& box = Wall("Chest", 5, 0.6f, 1, "HitBox");
    Frames(1);
    BulletNew* bullet = nullptr;
    GameObject& round = world.CreateObject("Round");
    bullet = round.AddComponent<BulletNew>();
    bullet->bulletMarksTemplate = AssetRef<Template>(markTemplate);
    SendMessage(round, "SetUp", MessageArg(std::vector<float>{10, 0, 6, 1, 0, 100}));
    std::vector<HitTypeBullet> kinds;
    // Run one frame at a time and note only changes of kind: entry and exit would be lost if the
    // kind were read just once at the end. The bullet is read through a plain pointer, so it must
    // outlive these 20 frames.
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        if (kinds.empty() || kinds.back() != bullet->hitType)
            kinds.push_back(bullet->hitType);
    }
    // The default CONCRETE before any hit, BODY after the entry, CONCRETE after the exit.
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[1], HitTypeBullet::BODY);
    EXPECT_EQ(kinds[2], HitTypeBullet::CONCRETE);
    std::vector<MeshRenderer*> onBox;
    // The box has no renderer of its own, so the list holds the marks alone, in the order they
    // were attached: entry first.
    box.GetComponentsInChildren<MeshRenderer>(onBox);
    ASSERT_EQ(onBox.size(), 2u) << "an entry and an exit mark, children of what was struck";
    EXPECT_EQ(onBox[0]->texture, marks->transparent);
    EXPECT_EQ(onBox[1]->texture, marks->concrete[0]);
    EXPECT_EQ(Hits(box), 1) << "an exit deals no damage";
}

TEST_F(BulletWorld, AFrameWithoutTimeCastsNoRayAndMovesNothing) {
    GameObject& wall = Wall("Wall", 3, 0.2f, 0);
    Frames(1);
    Time::SetTimeScale(0.0f);
    BulletNew* bullet = nullptr;
    GameObject& b = Fire(bullet, {10, 50, 6, 1, 0, 100});
    // At normal time two frames would be enough to reach the wall, so 20 frames leave no doubt
    // that nothing moved.
    Frames(20);
    EXPECT_EQ(b.transform.position(), glm::vec3(0.0f));
    EXPECT_EQ(Hits(wall), 0);
    Time::SetTimeScale(1.0f);
    Frames(10);
    EXPECT_EQ(Hits(wall), 1) << "once time runs again it flies and strikes once";
}

// A 0.1-unit wall at 20 units is never passed, whatever the speed and frame rate: every frame's
// ray covers the whole path since the last.
struct ThinWallCase {
    float speed;
    double fps;
    bool advanced;
};
class ThinWall : public BulletWorld, public ::testing::WithParamInterface<ThinWallCase> {};

TEST_P(ThinWall, IsNeverPassed) {
    const ThinWallCase& c = GetParam();
    // Set before the first frame so that the whole run uses one step. At 3000 units/s and 30 fps a
    // step is 100 units, and the wall at 20 lies wholly inside the first one.
    dt = 1.0 / c.fps;
    GameObject& wall = Wall("Thin", 20, 0.1f, 0);
    Frames(1);
    GameObject& round = world.CreateObject("Round");
    if (c.advanced) {
        round.AddComponent<BulletNew>();
        SendMessage(round, "SetUp", MessageArg(std::vector<float>{10, 0, 6, 1, 0, c.speed}));
    } else {
        round.AddComponent<BulletSimpleNew>();
        // The simple bullet takes four values where the advanced one takes six; in both, damage
        // comes first and speed last.
        SendMessage(round, "SetUp", MessageArg(std::vector<float>{10, 0, 0, c.speed}));
    }
    Ref<GameObject> alive = &round;
    float furthest = 0.0f;
    // Two seconds at most, and the slowest case needs only 0.2 s to get there. The loop ends as
    // soon as the round is gone, and the inner check is needed because the frame just run may have
    // destroyed it.
    for (int i = 0; i < static_cast<int>(c.fps) * 2 && alive; ++i) {
        Frames(1);
        if (alive)
            furthest = std::max(furthest, alive->transform.position().z);
    }
    EXPECT_EQ(Hits(wall), 1);
    EXPECT_FALSE(alive);
    EXPECT_LE(furthest, 19.95f + 1e-3f) << "never beyond the wall's face";
}

INSTANTIATE_TEST_SUITE_P(Sweep, ThinWall,
                         ::testing::Values(ThinWallCase{400, 60, false}, ThinWallCase{400, 60, true},
                                           ThinWallCase{400, 30, true}, ThinWallCase{1000, 144, false},
                                           ThinWallCase{3000, 30, true}, ThinWallCase{3000, 60, false},
                                           ThinWallCase{100, 240, true}),
                         [](const auto& info) {
                             return std::string(info.param.advanced ? "Advanced" : "Simple") +
                                    std::to_string(static_cast<int>(info.param.speed)) + "At" +
                                    std::to_string(static_cast<int>(info.param.fps));
                         });

TEST_F(BulletWorld, ASimpleBulletOnThePlayerSpawnsNoEffectButStillDamages) {
    GameObject& effect = world.CreateTemplateObject("Dust");
    static int n = 0;
    Template* dust = MakeTemplate(effect, "TestDust" + std::to_string(++n));
    GameObject& player = Wall("Player", 5, 0.5f, 0, "Player");
    GameObject& concrete = Wall("Concrete", 5, 0.5f, 0, "Concrete");
    // Moved before the first frame, since Wall puts both at x = 0. The walls then span −2 to 2 and
    // 8 to 12, so each round meets just one.
    concrete.transform.SetPosition({10, 0, 5});
    Frames(1);
    for (float x : {0.0f, 10.0f}) {
        GameObject& round = world.CreateObject("Round");
        round.transform.SetPosition({x, 0, 0});
        BulletSimpleNew* b = round.AddComponent<BulletSimpleNew>();
        // Both surfaces get the same template, so a wrongly spawned effect on the player would
        // raise the count of "Dust" to 2.
        b->Concrete = AssetRef<Template>(dust);
        b->Blood = AssetRef<Template>(dust);
        SendMessage(round, "SetUp", MessageArg(std::vector<float>{7, 0, 0, 100}));
    }
    created.clear();
    Frames(30);
    EXPECT_EQ(Taken(player), 7.0f);
    EXPECT_EQ(Taken(concrete), 7.0f);
    EXPECT_EQ(std::count(created.begin(), created.end(), "Dust"), 1) << "only the concrete hit spawns one";
    EXPECT_EQ(concrete.childCount(), 1) << "the effect is a child of what was struck";
}

// ---- marks ----

struct MarkWorld : BulletWorld {
    BulletMarksNew* marks = nullptr;
    GameObject* mark = nullptr;
    // One entry for each sound, clip name and volume, in the order played; not cleared between
    // marks of the same test.
    std::vector<std::string> sounds;
    int hook = 0;
    std::map<std::string, Template*> effects;

    void SetUp() override {
        BulletWorld::SetUp();
        static int n = 0;
        ++n;
        for (const char* e : {"Wood", "Metal", "Blood"}) {
            GameObject& root = world.CreateTemplateObject(std::string(e) + "Bits");
            effects[e] = MakeTemplate(root, std::string("TestBits") + e + std::to_string(n));
        }
        hook = AddAudioPlayHook([this](const AudioPlayEvent& e) {
            // to_string writes six decimals and the first three characters are kept, so 0.5
            // becomes "0.5" and 1 becomes "1.0". This cuts and does not round: 0.99 would read
            // "0.9".
            sounds.push_back(e.clip.name + " " + std::to_string(e.volume).substr(0, 3));
        });
    }
    void TearDown() override {
        // The hook holds this fixture's address, so it must go before the fixture does, or a later
        // sound would write into a destroyed list.
        RemoveAudioPlayHook(hook);
        BulletWorld::TearDown();
    }
    // Each call makes a new object and points mark and marks at it; earlier marks stay in the
    // world. With lists false, pictures, particles and sounds are all left empty.
    void MakeMark(bool lists = true) {
        mark = &world.CreateObject("Mark");
        mark->AddComponent<MeshRenderer>();
        mark->AddComponent<AudioSource>();
        marks = mark->AddComponent<BulletMarksNew>();
        // Half volume separates the surfaces that follow this setting from metal, which the table
        // expects at 1.0 regardless.
        marks->hitVolume = 0.5f;
        if (!lists)
            return;
        marks->concrete = {Tex("mark_concrete_1")};
        marks->wood = {Tex("mark_wood_1")};
        marks->metal = {Tex("mark_metal_1")};
        marks->glass = {Tex("mark_glass_1")};
        marks->transparent = Tex("mark_transparent");
        marks->WoodParticles = {AssetRef<Template>(effects["Wood"])};
        marks->MetalParticles = {AssetRef<Template>(effects["Metal"])};
        marks->BloodParticles = {AssetRef<Template>(effects["Blood"])};
        marks->hitWoodSound = {LoadAudioClip("impact_wood_1")};
        marks->hitMetalSound = {LoadAudioClip("impact_metal_1")};
        marks->hitConcreteSound = {LoadAudioClip("impact_concrete_1")};
    }
};

struct MarkCase {
    HitTypeBullet kind;
    // In the table, 3 silences concrete, wood and metal but leaves picture and particles as they
    // are.
    int typeOfProjectile;
    const char* texture; // "" = the template's own (nothing happened)
    const char* sound;   // "" = none
    const char* bits;    // "" = no particles
    float lifetime;      // 0 = not removed
};
class Marks : public MarkWorld, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(Marks, PickPictureSoundAndBitsBySurface) {
    const MarkCase& c = GetParam();
    MakeMark();
    // Drops the name of the mark itself, which would otherwise be taken for the first particle
    // object below.
    created.clear();
    marks->BulletHitObject(c.kind, c.typeOfProjectile);
    Ref<MeshRenderer> r = mark->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->texture ? r->texture->name : std::string(), c.texture);
    EXPECT_EQ(sounds.empty() ? std::string() : sounds[0], c.sound);
    EXPECT_EQ(created.empty() ? std::string() : created[0], c.bits);
    // Removed after its lifetime (glass 3 s, the others the template's 10 s), not before.
    Ref<GameObject> kept = mark;
    // For 3 s this is frame 190, with the mark still there, and four frames later, at 194, it must
    // be gone: the limit of 192 is met to within two frames. It relies on dt being 1/64.
    Frames(static_cast<int>(c.lifetime * 64) - 2);
    EXPECT_TRUE(kept);
    Frames(4);
    EXPECT_FALSE(kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Marks,
    ::testing::Values(
        MarkCase{HitTypeBullet::BODY, 1, "mark_transparent", "", "BloodBits", 10},
        MarkCase{HitTypeBullet::CONCRETE, 1, "mark_concrete_1", "impact_concrete_1 0.5", "", 10},
        MarkCase{HitTypeBullet::CONCRETE, 3, "mark_concrete_1", "", "", 10},
        MarkCase{HitTypeBullet::WOOD, 1, "mark_wood_1", "impact_wood_1 0.5", "WoodBits", 10},
        MarkCase{HitTypeBullet::WOOD, 3, "mark_wood_1", "", "WoodBits", 10},
        MarkCase{HitTypeBullet::METAL, 1, "mark_metal_1", "impact_metal_1 1.0", "", 10},
        MarkCase{HitTypeBullet::METAL, 2, "mark_metal_1", "impact_metal_1 1.0", "", 10},
        MarkCase{HitTypeBullet::METAL, 3, "mark_metal_1", "", "", 10},
        MarkCase{HitTypeBullet::GLASS, 1, "mark_glass_1", "", "", 3},
        MarkCase{HitTypeBullet::SENTRYGUN, 1, "mark_transparent", "impact_metal_1 0.5", "MetalBits", 10}));

TEST_F(MarkWorld, AMarkWhoseListIsEmptyKeepsItsLookAndStays) {
    for (HitTypeBullet kind : {HitTypeBullet::BODY, HitTypeBullet::CONCRETE, HitTypeBullet::WOOD,
                               HitTypeBullet::METAL, HitTypeBullet::GLASS, HitTypeBullet::SENTRYGUN}) {
        MakeMark(false);
        marks->BulletHitObject(kind, 1);
        EXPECT_FALSE(mark->GetComponent<MeshRenderer>()->texture) << static_cast<int>(kind);
        Ref<GameObject> kept = mark;
        // 11 s, one more than the longest lifetime in the table, so a removal that had been
        // scheduled would have happened.
        Frames(64 * 11);
        EXPECT_TRUE(kept) << static_cast<int>(kind);
    }
    // Wood without splinters: the sound plays but the picture stays and the mark is kept.
    MakeMark();
    marks->WoodParticles.clear();
    marks->BulletHitObject(HitTypeBullet::WOOD, 1);
    EXPECT_FALSE(mark->GetComponent<MeshRenderer>()->texture);
    // The list was never cleared, so this also proves that the six marks with empty lists played
    // nothing.
    EXPECT_EQ(sounds.size(), 1u);
    Ref<GameObject> kept = mark;
    Frames(64 * 11);
    EXPECT_TRUE(kept);
}

TEST(HitTypes, ByTagOnEntryAndExit) {
    struct Row {
        const char* tag;
        HitTypeBullet entry, exit;
    } rows[] = {
        {"Player", HitTypeBullet::BODY, HitTypeBullet::BODY},
        {"Enemy", HitTypeBullet::BODY, HitTypeBullet::BODY},
        {"HitBox", HitTypeBullet::BODY, HitTypeBullet::CONCRETE},
        {"Concrete", HitTypeBullet::CONCRETE, HitTypeBullet::CONCRETE},
        {"Untagged", HitTypeBullet::CONCRETE, HitTypeBullet::CONCRETE},
        {"Wood", HitTypeBullet::WOOD, HitTypeBullet::WOOD},
        {"Metal", HitTypeBullet::METAL, HitTypeBullet::METAL},
        {"Glass", HitTypeBullet::GLASS, HitTypeBullet::GLASS},
        {"SentryGun", HitTypeBullet::SENTRYGUN, HitTypeBullet::CONCRETE},
        {"Ladder", HitTypeBullet::CONCRETE, HitTypeBullet::CONCRETE},
    };
    // Entry and exit differ only for HitBox and SentryGun, which come out as CONCRETE; a tag with
    // no kind of its own, such as Ladder, is CONCRETE both ways.
    for (const Row& r : rows) {
        EXPECT_EQ(EntryHitType(r.tag), r.entry) << r.tag;
        EXPECT_EQ(ExitHitType(r.tag), r.exit) << r.tag;
    }
}

} // namespace
} // namespace dz::test
