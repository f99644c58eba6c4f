// Receivers on their templates in a world run frame by frame, where the test reads what the
// scenario runner cannot yet: rigid-body velocities, switched-off components, mover hits, and
// counts over many kills.

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneLoader.h"
#include "game/Messages.h"
#include "game/enemies/BeastDamageNew.h"
#include "game/enemies/Damage.h"
#include "game/enemies/EnemyDamageNew.h"
#include "game/enemies/ManagerScore.h"
#include "game/enemies/ObjectDamageNew.h"
#include "game/enemies/RagdollInstantiatorNew.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

namespace dz {
namespace {

using nlohmann::json;

constexpr double kDt = 0.02;

struct Range : ::testing::Test {
    World world;
    void Load(json objects) {
        ASSERT_TRUE(SceneLoader::Install(world));
        objects.push_back(json::parse(R"({"name": "Ground", "transform": {"position": [0, -0.5, 0],
            "scale": [200, 1, 200]}, "components": [{"type": "BoxCollider"}]})"));
        objects.push_back({{"template", "ScoreManager"}, {"name", "ScoreManager"}});
        std::string error;
        ASSERT_TRUE(
            SceneLoader::LoadSceneJson(world, {{"name", "test"}, {"objects", objects}}, "test", error))
            << error;
    }
    static json At(const std::string& tpl, const std::string& name, glm::vec3 p) {
        return {{"template", tpl}, {"name", name}, {"transform", {{"position", {p.x, p.y, p.z}}}}};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.RunFrame(kDt);
    }
    GameObject& Find(const std::string& path) {
        GameObject* o = world.FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

// Death switches off the mover, the animation and every component that runs each frame, this one
// included; the bones keep their bodies and colliders, now solid. A switched-off receiver still
// receives (the clean-up runs on; a late hit is ignored because the zombie is dead, not because
// it is off).
TEST_F(Range, ZombieDeathSwitchesOffItsBehaviours) {
    Load(json::array({At("Zombie", "Zombie", {0, 0, 5})}));
    Frames(2);
    GameObject& z = Find("Zombie");
    Ref<EnemyDamageNew> health = z.GetComponent<EnemyDamageNew>();
    ASSERT_TRUE(health);
    health->SetEnabled(false); // off, yet it takes damage
    SendDamage(Find("Zombie/Hips/Spine"), MessageArg(40.0f));
    EXPECT_FLOAT_EQ(health->hitPoints, 60.0f);
    health->SetEnabled(true);
    SendDamage(Find("Zombie/Hips/Spine"), MessageArg(60.0f));
    EXPECT_FALSE(health->enabled());
    EXPECT_FALSE(z.GetComponent<CharacterMover>()->enabled());
    EXPECT_FALSE(z.GetComponent<Animation>()->enabled());
    std::vector<Rigidbody*> bodies;
    z.GetComponentsInChildren<Rigidbody>(bodies, true);
    EXPECT_EQ(bodies.size(), 11u); // the kit zombie's bones
    for (Rigidbody* b : bodies) {
        EXPECT_TRUE(b->enabled());
        EXPECT_FALSE(b->isKinematic);
        EXPECT_TRUE(b->useGravity);
    }
    std::vector<Collider*> colliders;
    z.GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders)
        if (!dynamic_cast<CharacterMover*>(c)) {
            EXPECT_FALSE(c->isTrigger) << c->gameObject().name;
        }
}

// Walking into anything with a rigid body kills the zombie whatever its health and plays hitPain
// on its own source; walking into the static ground does not.
TEST_F(Range, ZombieWalkingIntoARigidBodyDies) {
    Load(json::array({At("Zombie", "Zombie", {0, 0, 5}), At("Crate", "Crate", {0, 0.5, 7})}));
    Frames(2);
    GameObject& z = Find("Zombie");
    Ref<EnemyDamageNew> health = z.GetComponent<EnemyDamageNew>();
    health->hitPoints = 1e6f;
    Ref<CharacterMover> mover = z.GetComponent<CharacterMover>();
    for (int i = 0; i < 30 && health->hitPoints > 0.0f; ++i) {
        mover->Move(glm::vec3(0.0f, -0.05f, 0.1f)); // on the ground toward the crate
        Frames(1);
    }
    EXPECT_LE(health->hitPoints, 0.0f);
    EXPECT_LT(z.transform.position().z, 6.5f);
    Ref<AudioSource> source = z.GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip.Get() ? source->clip->name : std::string(), "pain_2");
    EXPECT_TRUE(source->IsPlaying());
}

// The broken crate leaves with the crate's own velocity and spin; 0.3 s later the crate is gone.
TEST_F(Range, PropReplacementKeepsVelocityAndSpin) {
    Load(json::array({At("Crate", "Crate", {0, 3, 5})}));
    Frames(2);
    GameObject& crate = Find("Crate");
    Ref<Rigidbody> body = crate.GetComponent<Rigidbody>();
    body->SetVelocity({4.0f, 1.0f, -2.0f});
    body->SetAngularVelocity({0.0f, 3.0f, 1.0f});
    SendDamage(crate, MessageArg(40));
    GameObject* broken = world.FindByName("CrateBroken");
    ASSERT_NE(broken, nullptr);
    Ref<Rigidbody> pieces = broken->GetComponent<Rigidbody>();
    ASSERT_TRUE(pieces);
    EXPECT_NEAR(glm::distance(pieces->velocity(), glm::vec3(4.0f, 1.0f, -2.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(pieces->angularVelocity(), glm::vec3(0.0f, 3.0f, 1.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(broken->transform.position(), crate.transform.position()), 0.0f, 1e-4f);
    Ref<ManagerScore> score = ManagerScore::FindByTag(world);
    Frames(14);
    EXPECT_NE(world.FindByName("Crate"), nullptr);
    Frames(2);
    EXPECT_EQ(world.FindByName("Crate"), nullptr);
    EXPECT_FLOAT_EQ(score->tempScore, 0.0f); // paid after the streak's second
    Frames(40);
    EXPECT_FLOAT_EQ(score->tempScore, 50.0f);
}

// With the engine's generator seeded, about one beast in four drops a skull (a draw of 0..3 that
// comes up 1); every kill leaves a wreck and removes the beast. A beast without a wreck is never
// removed and takes no more damage.
TEST_F(Range, SeededSkullChanceOverManyKills) {
    json beasts = json::array();
    constexpr int kBeasts = 400;
    for (int i = 0; i < kBeasts; ++i)
        beasts.push_back(
            At("Beast", "Beast" + std::to_string(i),
               {static_cast<float>(i % 20) * 3.0f, 0.0f, 10.0f + static_cast<float>(i / 20) * 3.0f}));
    beasts.push_back(At("Beast", "Keeper", {-10, 0, 5}));
    Load(beasts);
    EngineRandom().Seed(7);
    Frames(1);
    Find("Keeper").GetComponent<BeastDamageNew>()->deadReplacement = {};
    for (int i = 0; i < kBeasts; ++i)
        SendDamage(Find("Beast" + std::to_string(i) + "/Body"), MessageArg(100.0f));
    SendDamage(Find("Keeper/Body"), MessageArg(100.0f));
    Frames(1);
    int wrecks = 0, skulls = 0;
    world.ForEachObject([&](GameObject& o) {
        wrecks += o.name == "BeastWreck";
        skulls += o.name == "Skull";
    });
    EXPECT_EQ(wrecks, kBeasts);
    // 400 draws at 1/4: mean 100, standard deviation 8.7; this seed gives a fixed count in there.
    EXPECT_GT(skulls, 75);
    EXPECT_LT(skulls, 125);
    for (int i = 0; i < kBeasts; ++i)
        EXPECT_EQ(world.FindByName("Beast" + std::to_string(i)), nullptr);
    ASSERT_NE(world.FindByName("Keeper"), nullptr);
    Ref<BeastDamageNew> keeper = Find("Keeper").GetComponent<BeastDamageNew>();
    EXPECT_FLOAT_EQ(keeper->hitPoints, -40.0f);
    SendDamage(Find("Keeper/Body"), MessageArg(100.0f));
    EXPECT_FLOAT_EQ(keeper->hitPoints, -40.0f);
    // Paid once each: 401 kills of 200, in one streak.
    Frames(60);
    EXPECT_FLOAT_EQ(ManagerScore::FindByTag(world)->tempScore, 401.0f * 200.0f + 401.0f * 100.0f);
}

// Stands in for the wave spawner on the score object: counts the beasts that report going.
class CountingSpawner : public Component {
public:
    int gone = 0;
    void RecountEnemiesInGame() { ++gone; }
    static void Reflect(TypeBuilder<CountingSpawner>& t) {
        DZ_FIELDS(t, gone);
        t.Message(msg::RecountEnemiesInGame, &CountingSpawner::RecountEnemiesInGame);
    }
};
DZ_REGISTER_COMPONENT(CountingSpawner)

// A beast finds the spawner on the "ScoreManager" object at first activation and tells it once,
// before its wreck appears; a beast without a wreck is never removed and reports nothing.
TEST_F(Range, BeastReportsToTheSpawnerOnce) {
    Load(json::array({At("Beast", "Shot", {0, 0, 5}), At("Beast", "Keeper", {4, 0, 5})}));
    auto* spawner = Find("ScoreManager").AddComponent<CountingSpawner>();
    Frames(1);
    Find("Keeper").GetComponent<BeastDamageNew>()->deadReplacement = {};
    SendDamage(Find("Shot/Body"), MessageArg(100.0f));
    SendDamage(Find("Shot/Body"), MessageArg(100.0f));
    SendDamage(Find("Keeper/Body"), MessageArg(100.0f));
    EXPECT_EQ(spawner->gone, 1);
}

// The ragdoll swap: the clone stands where the character stood with each same-named bone in the
// character's pose, every body on the matched bones moving with the character mover's velocity;
// a bone without a namesake keeps the template's pose; the character is switched off.
TEST_F(Range, RagdollInstantiatorCopiesThePoseAndVelocity) {
    Load(json::array({At("RagdollTarget", "Figure", {0, 0, 5})}));
    GameObject& figure = Find("Figure");
    auto* mover = figure.AddComponent<CharacterMover>();
    mover->center = {0, 1, 0};
    auto* swap = figure.AddComponent<RagdollInstantiatorNew>();
    // A ragdoll of three bodies: the root, the hips and the spine, and an arm of the figure's name
    // and one it does not have.
    GameObject& doll = world.CreateTemplateObject("Doll");
    doll.AddComponent<Rigidbody>();
    GameObject& hips = world.CreateTemplateObject("Hips", &doll);
    hips.AddComponent<Rigidbody>()->useGravity = false;
    GameObject& spine = world.CreateTemplateObject("Spine", &hips);
    spine.AddComponent<Rigidbody>()->useGravity = false;
    world.CreateTemplateObject("UpperArmL", &spine);
    GameObject& tail = world.CreateTemplateObject("Tail", &spine);
    tail.transform.SetLocalPosition({0, 0, -1});
    Template tpl;
    tpl.root = Ref<GameObject>(&doll);
    swap->deadReplacement = &tpl;
    Frames(3);
    mover->Move(glm::vec3(0.06f, 0.0f, 0.0f)); // 3 units/s over a frame of 0.02 s
    const glm::vec3 velocity = mover->velocity();
    EXPECT_NEAR(velocity.x, 3.0f, 1e-3f);
    Find("Figure/Hips/Spine/UpperArmL").transform.SetLocalEulerAngles({0, 0, -50});
    swap->Die();
    EXPECT_FALSE(figure.activeSelf());
    GameObject* clone = world.FindByName("Doll");
    ASSERT_NE(clone, nullptr);
    const Transform& arm = clone->FindDescendant("Hips/Spine/UpperArmL")->transform;
    const Transform& armSrc = Find("Figure/Hips/Spine/UpperArmL").transform;
    EXPECT_NEAR(glm::distance(arm.position(), armSrc.position()), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(arm.rotation(), armSrc.rotation())), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(clone->FindDescendant("Hips/Spine/Tail")->transform.localPosition(),
                              glm::vec3(0, 0, -1)),
                0.0f, 1e-5f);
    for (const char* path : {"Hips", "Hips/Spine"}) {
        Ref<Rigidbody> b = clone->FindDescendant(path)->GetComponent<Rigidbody>();
        EXPECT_NEAR(glm::distance(b->velocity(), velocity), 0.0f, 1e-4f) << path;
        EXPECT_TRUE(b->useGravity) << path;
    }
}

} // namespace
} // namespace dz
