// How soldiers fight: cover that hides them (placed or found on the navigation mesh) and never
// shared, the squad's fire token, the fair aim's hit rates, bullets carrying the message their
// template names, grenades lobbed onto the aimed point and fled from.

#include "AgentArena.h"

#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "tests/engine/nav/NavTestLevels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dz {
namespace {

using namespace agenttest;

// Whether anything static stands between the target's eye and the soldier's chest.
bool HiddenFromTarget(Arena& a, SoldierAgent& s) {
    const glm::vec3 eye = a.target->transform.position() + glm::vec3(0, 0.85f, 0);
    const glm::vec3 chest = s.transform().position() + glm::vec3(0, s.crouched ? 0.9f : 1.3f, 0);
    RaycastHit hit;
    const glm::vec3 d = chest - eye;
    // The ray ends at the chest, so it returns false when nothing is in between. A hit with a
    // rigidbody does not count either: a body in the line is no cover, only static geometry is.
    return Physics::Raycast(eye, glm::normalize(d), &hit, glm::length(d), kDefaultRaycastLayers,
                            TriggerQuery::Ignore) &&
           !hit.rigidbody;
}

TEST(SoldierCover, ASoldierUnderFireMovesToCoverThatHidesItFromTheTarget) {
    EngineRandom().Seed(5);
    Arena a;
    a.Target({0, 0, 20});
    // A crate to the soldier's right with a cover point behind it, and a decoy behind the
    // soldier that hides nothing from the target.
    a.Box("Crate", {4, 0.75f, 4}, {1, 0.75f, 0.6f});
    // Cover points are numbered in the order they are added, so this one is expected as coverSpot
    // 0 and not the decoy.
    a.Cover({4, 0, 2.9f}, 0, true);
    a.Cover({0, 0, -6}, 180);
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    EXPECT_FALSE(HiddenFromTarget(a, s));
    a.Run(0.05);
    s.OnHit(10); // the target shoots at it
    a.Run(4.0);
    EXPECT_EQ(s.state, SoldierState::Engage);
    EXPECT_EQ(s.coverSpot, 0) << "the crate's point";
    EXPECT_LT(glm::length(s.transform().position() - glm::vec3(4, 0, 2.9f)), 0.7f);
    // Down in the cover it is hidden (it bobs up to shoot, so look at a moment it hides).
    const double hid = a.RunUntil(6.0, [&] { return s.phase == EngagePhase::Hide; });
    // RunUntil gives a negative time when the condition never came true, so this stops the test
    // before the hiding check could look at a soldier that is up and shooting.
    ASSERT_GE(hid, 0.0);
    EXPECT_TRUE(HiddenFromTarget(a, s));
}

TEST(SoldierCover, CoverIsFoundOnTheNavigationMeshNextToObstacles) {
    // Declared before the arena so that it is destroyed after it: the folder outlives the world.
    navtest::TempCacheDir cache;
    EngineRandom().Seed(5);
    Arena a(30, true);
    a.Box("Wall", {0, 1.25f, 8}, {5, 1.25f, 0.3f});
    a.Target({0, 0, 20});
    SoldierAgent& s = a.Soldier({2, 0, 2}, 0);
    a.Run(0.05);
    s.OnHit(5);
    a.Run(5.0);
    AgentsSystem* sys = a.world.GetSystem<AgentsSystem>();
    EXPECT_GT(sys->NavSpotCount(), 4) << "along the wall's sides";
    // No cover points are placed in this test, so the spot must come from the mesh, and fromData
    // is false. A soldier without cover has a negative index, so the test has to stop here rather
    // than index Spots() with it.
    ASSERT_GE(s.coverSpot, 0);
    const CoverSpot& spot = sys->Spots()[s.coverSpot];
    EXPECT_FALSE(spot.fromData);
    EXPECT_LT(spot.position.z, 8.0f) << "on the soldier's side of the wall";
    EXPECT_TRUE(AgentsSystem::Protects(spot, a.target->transform.position() + glm::vec3(0, 0.85f, 0)));
    a.RunUntil(6.0, [&] { return s.phase == EngagePhase::Hide; });
    EXPECT_TRUE(HiddenFromTarget(a, s));
}

TEST(SoldierCover, TwoSoldiersNeverShareACoverPoint) {
    EngineRandom().Seed(6);
    Arena a;
    a.Target({0, 0, 24});
    for (int i = 0; i < 3; ++i) {
        const float x = -6.0f + 6.0f * i;
        a.Box("Crate", {x, 0.75f, 6}, {1, 0.75f, 0.5f});
        a.Cover({x, 0, 5}, 0, true);
        a.Cover({x + 0.8f, 0, 5}, 0, true); // two spots behind each crate, close together
    }
    GameObject& squad = a.Squad("Alpha");
    for (int i = 0; i < 5; ++i)
        a.Soldier({-4.0f + 2.0f * i, 0, 0}, 0, &squad);
    a.Run(0.05);
    for (SoldierAgent* s : a.soldiers)
        s->OnHit(1);
    // Every pair is compared after each of the 300 frames, not just at the end, because a point
    // could be shared for a moment while soldiers change cover.
    for (int f = 0; f < 300; ++f) {
        a.world.RunFrame(1.0 / 60.0);
        for (size_t i = 0; i < a.soldiers.size(); ++i)
            for (size_t j = i + 1; j < a.soldiers.size(); ++j) {
                // Two soldiers without cover would both hold the same negative index and compare
                // equal, so only real spots are compared. Checking the first of the pair is
                // enough: if only the second has cover, the numbers differ anyway.
                if (a.soldiers[i]->coverSpot >= 0) {
                    ASSERT_NE(a.soldiers[i]->coverSpot, a.soldiers[j]->coverSpot) << "frame " << f;
                }
            }
    }
    int inCover = 0;
    for (SoldierAgent* s : a.soldiers)
        inCover += s->coverSpot >= 0;
    EXPECT_EQ(inCover, 5) << "six spots, five soldiers";
}

TEST(SoldierFire, AtMostTheSquadsTokensFireAtOnceAndTheBulletsCarryTheTemplatesMessage) {
    EngineRandom().Seed(7);
    Arena a;
    a.Target({0, 0, 15});
    // Set on the template before anyone fires, so the bullets made from it carry this message and
    // damage. What ArenaTarget received is compared with the soldiers' own counts below: 10 shots
    // on target must give 10 hits and 30 damage.
    a.bullet.root->GetComponent<SoldierBullet>()->damageMessage = "ArenaHurt";
    a.bullet.root->GetComponent<SoldierBullet>()->damage = 3;
    GameObject& squad = a.Squad("Alpha", 2);
    for (int i = 0; i < 6; ++i)
        a.Soldier({-5.0f + 2.0f * i, 0, 0}, 0, &squad);
    int most = 0;
    for (int f = 0; f < 600; ++f) {
        a.world.RunFrame(1.0 / 60.0);
        int firing = 0;
        for (SoldierAgent* s : a.soldiers)
            firing += s->firing;
        ASSERT_LE(firing, 2) << "frame " << f;
        // The limit alone would also hold if nobody fired; the peak shows that both tokens are in
        // use at the same time.
        most = std::max(most, firing);
    }
    EXPECT_EQ(most, 2);
    int shots = 0, onTarget = 0;
    for (SoldierAgent* s : a.soldiers)
        shots += s->shotsFired, onTarget += s->shotsOnTarget;
    EXPECT_GT(shots, 20);
    const ArenaTarget& t = *a.target->GetComponent<ArenaTarget>();
    EXPECT_EQ(t.hits, onTarget) << "every shot on the target arrived as the template's message";
    EXPECT_FLOAT_EQ(t.taken, 3.0f * onTarget);
    EXPECT_EQ(squad.GetComponent<SoldierSquad>()->mostShooters, 2);
}

TEST(SoldierFire, TheFirstShotsLandNearTheTargetNotOnIt) {
    EngineRandom().Seed(8);
    Arena a;
    a.Target({0, 0, 12});
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    // With bursts of one shot the count goes up in single steps, so the run can stop exactly at
    // nearMissShots and the check on shotsOnTarget covers just those shots.
    s.burstCount = 1;
    a.RunUntil(5.0, [&] { return s.shotsFired >= s.aim.nearMissShots; });
    EXPECT_EQ(s.shotsFired, s.aim.nearMissShots);
    EXPECT_EQ(s.shotsOnTarget, 0);
    EXPECT_GE(s.noticedTime, 0.0);
    a.RunUntil(8.0, [&] { return s.shotsFired >= 12; });
    EXPECT_GT(s.shotsOnTarget, 6) << "then it hits at 12 m";
}

TEST(SoldierFire, TheFirstShotWaitsForTheReactionTime) {
    EngineRandom().Seed(8);
    Arena a;
    a.Target({0, 0, 6});
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    s.reactionTime = 0.8f;
    const double noticed = a.RunUntil(2.0, [&] { return s.state == SoldierState::Engage; });
    const double shot = a.RunUntil(3.0, [&] { return s.shotsFired > 0; });
    ASSERT_GT(noticed, 0);
    ASSERT_GT(shot, 0);
    // The slack of 0.12 s covers one perception step of 0.1 s and one frame of 1/60 s, about 0.117
    // s together, so the earliest shot accepted comes at 0.68 s.
    EXPECT_GE(shot, 0.8 - 0.12) << "reaction time after the first sight (perception steps of 0.1 s)";
    EXPECT_LT(shot, 1.2);
}

// Hit rates of the fair aim against the target's real capsule: 400 shots from the muzzle height
// at each distance against a standing, a moving (5 m/s) and a prone target.
TEST(SoldierAim, HitRatesFallWithDistanceAndWithTheTargetsMovementAndPosture) {
    struct Row {
        float distance;
        float standing, moving, prone; // measured rates, filled below
    };
    Row rows[] = {{10, 0, 0, 0}, {30, 0, 0, 0}, {60, 0, 0, 0}};
    AimSettings aim;
    for (Row& r : rows) {
        for (int kind = 0; kind < 3; ++kind) {
            Arena a;
            const float height = kind == 2 ? 1.0f : 2.0f;
            a.Target({0, 0, r.distance}, height);
            a.world.RunFrame(1.0 / 60.0);
            // Seeded again for each cell of the table, after the frame has run, so all nine start
            // from the same random sequence and their rates differ through distance, spread and
            // target size rather than luck.
            EngineRandom().Seed(99);
            const glm::vec3 muzzle{0, 1.4f, 0};
            const glm::vec3 chest = a.target->transform.position() + glm::vec3(0, 0.15f * 0.5f * height, 0);
            // The moving target stands still in the arena; its 5 m/s only goes into the spread.
            // The prone one differs twice, by its posture here and by being half as tall.
            const float spread =
                SpreadDegrees(aim, glm::length(chest - muzzle), kind == 1 ? 5.0f : 0.0f,
                              kind == 2 ? TargetPosture::Prone : TargetPosture::Standing, 1.0f);
            int hits = 0;
            for (int i = 0; i < 400; ++i) {
                const glm::vec3 d = ShotDirection(aim, EngineRandom(), muzzle, chest, 10, spread);
                RaycastHit h;
                hits += Physics::Raycast(muzzle, d, &h, 200) && h.gameObject.Get() == a.target;
            }
            (kind == 0 ? r.standing : kind == 1 ? r.moving : r.prone) = hits / 400.0f;
        }
    }
    for (const Row& r : rows)
        std::printf("hit rate at %2.0f m: standing %.2f  moving %.2f  prone %.2f\n", r.distance, r.standing,
                    r.moving, r.prone);
    EXPECT_GT(rows[0].standing, 0.9f) << "point blank: nearly every shot";
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(rows[i].standing, rows[i + 1].standing);
        EXPECT_GT(rows[i].moving, rows[i + 1].moving);
        EXPECT_GT(rows[i].prone, rows[i + 1].prone);
    }
    // A slack of 0.02 is 8 of the 400 shots. It lets the rates tie at 10 m, where standing is
    // already above 0.9 and leaves little room between the kinds.
    for (const Row& r : rows) {
        EXPECT_LT(r.moving, r.standing + 0.02f);
        EXPECT_LT(r.prone, r.standing + 0.02f);
    }
    EXPECT_LT(rows[1].moving, rows[1].standing - 0.1f) << "a moving target is clearly harder at 30 m";
    EXPECT_LT(rows[2].standing, 0.35f) << "60 m is long range for a rifle burst";
}

TEST(SoldierGrenades, ALobLandsWithinTwoUnitsOfItsAimedPointAtTwentyUnits) {
    for (float yaw : {0.0f, 60.0f, 200.0f}) {
        Arena a;
        const glm::vec3 from{0, 1.75f, 0};
        const glm::vec3 aimed =
            glm::vec3(20 * std::sin(glm::radians(yaw)), 0, 20 * std::cos(glm::radians(yaw)));
        GameObject& g = a.world.Instantiate(*a.grenade.root, from, glm::quat(1, 0, 0, 0));
        auto grenade = g.GetComponent<SoldierGrenade>();
        // Longer than the 5 seconds waited below, so the fuse cannot run out before the grenade
        // has landed.
        grenade->fuseTime = 10;
        // LobVelocity takes gravity as a positive strength, so the downward y is negated.
        grenade->Throw(LobVelocity(from, aimed, -Physics::gravity().y, 40));
        a.RunUntil(5.0, [&] { return grenade->landed; });
        ASSERT_TRUE(grenade->landed);
        EXPECT_LT(glm::length(grenade->landedPoint - aimed), 2.0f) << "yaw " << yaw;
    }
}

TEST(SoldierGrenades, ASoldierFleesAGrenadeThatLandsNearItAndTheBlastHurtsByLineOfSight) {
    EngineRandom().Seed(9);
    Arena a;
    a.Target({0, 0, -60});
    SoldierAgent& s = a.Soldier({0, 0, 0}, 0);
    SoldierAgent& sheltered = a.Soldier({-4, 0, 0}, 0);
    sheltered.fleeRadius = 0; // stays put behind its wall
    // The wall at x = -2.2 stands between the grenade at x = 1.5 and the sheltered soldier at x =
    // -4, while the other soldier has nothing in between.
    a.Box("Wall", {-2.2f, 1, 0}, {0.2f, 1, 2});
    a.Run(0.2);
    GameObject& g = a.world.Instantiate(*a.grenade.root, {1.5f, 0.1f, 0.5f}, glm::quat(1, 0, 0, 0));
    auto grenade = g.GetComponent<SoldierGrenade>();
    grenade->Throw({0, 0, 0});
    a.RunUntil(1.0, [&] { return s.state == SoldierState::Flee; });
    EXPECT_EQ(s.state, SoldierState::Flee);
    a.Run(3.1);
    // The grenade may be gone after its blast, which leaves the handle empty, so it is tested
    // before exploded is read.
    EXPECT_TRUE(!grenade || grenade->exploded) << "the fuse has burnt";
    EXPECT_GT(glm::length(s.transform().position() - glm::vec3(1.5f, 0, 0.5f)), s.fleeRadius)
        << "ran out of the blast's worst";
    auto shelteredHealth = sheltered.GetComponent<SoldierHealth>();
    EXPECT_FLOAT_EQ(shelteredHealth->health, 100.0f) << "the wall took the blast";
    a.Run(1.0);
    EXPECT_NE(s.state, SoldierState::Flee);
}

} // namespace
} // namespace dz
