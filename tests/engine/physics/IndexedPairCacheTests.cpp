/*
 * Checks a pair cache that can report how many partners a proxy has against Bullet's own cache,
 * then exercises trigger and kinematic switches in a physics world. The first test applies the
 * same creations, moves and removals to two broadphases and compares their pair arrays, order
 * included. It also holds the partner counts against the arrays themselves. The second test goes
 * through PhysicsWorld alone: a body changes kind while it overlaps a crowd of triggers, and its
 * height shows what it still collides with.
 */
#include "engine/physics/IndexedPairCache.h"

#include "tests/engine/physics/PhysicsTestWorld.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace dz {
namespace {

using namespace dz::test;

// Two broadphases fed the same overlapping boxes, one with Bullet's own cache and one with ours.
struct Twin {
    // Declaration order matters: the dispatcher keeps a pointer to the config, and the second
    // broadphase borrows the indexed cache, so each must be built before its user and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    IndexedPairCache indexed;
    btDbvtBroadphase plain;
    btDbvtBroadphase ours{&indexed};
    std::vector<btBroadphaseProxy*> plainProxies, ourProxies;

    // Both broadphases number proxies in creation order, so adding to both in step gives twins the
    // same unique id. Group 1 with mask -1 lets every pair through the filter, leaving overlap to
    // geometry alone.
    void Add(const btVector3& mn, const btVector3& mx) {
        plainProxies.push_back(plain.createProxy(mn, mx, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
        ourProxies.push_back(ours.createProxy(mn, mx, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
    }
    // Returns ids rather than proxy pointers, which differ between the two broadphases. The array
    // order is kept unsorted, so comparing two results also catches pairs stored in different
    // slots.
    static std::vector<std::pair<int, int>> Pairs(btBroadphaseInterface& b) {
        std::vector<std::pair<int, int>> out;
        btBroadphasePairArray& a = b.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < a.size(); ++i) {
            out.emplace_back(a[i].m_pProxy0->m_uniqueId, a[i].m_pProxy1->m_uniqueId);
        }
        return out;
    }
};

TEST(IndexedPairCache, DropsAndCleansOneProxysPairsLeavingTheArrayAsBulletsWalkDoes) {
    Twin t;
    // A packed cluster (many pairs each, in hash order) and a row of loners.
    for (int i = 0; i < 40; ++i) {
        // Centres form a 5 by 4 by 2 grid: i = 27 gives (1.2, 0.6, 0.6). Boxes 1 wide at 0.6
        // spacing overlap direct and diagonal neighbours but not those two steps away, which makes
        // 240 pairs.
        btVector3 c(float(i % 5) * 0.6f, float(i / 5 % 4) * 0.6f, float(i / 20) * 0.6f);
        t.Add(c - btVector3(0.5f, 0.5f, 0.5f), c + btVector3(0.5f, 0.5f, 0.5f));
    }
    for (int i = 0; i < 5; ++i) {
        t.Add(btVector3(100.0f + i * 10, 0, 0), btVector3(101.0f + i * 10, 1, 1));
    }
    t.plain.calculateOverlappingPairs(&t.dispatcher);
    t.ours.calculateOverlappingPairs(&t.dispatcher);
    ASSERT_GT(t.indexed.getNumOverlappingPairs(), 200);
    // The arrays must match before any removal, or the later order comparisons would mean nothing.
    ASSERT_EQ(Twin::Pairs(t.plain), Twin::Pairs(t.ours));
    EXPECT_EQ(t.indexed.PartnerCount(t.ourProxies[42]), 0u);

    // Cleaning keeps the pairs; destroying removes exactly the proxy's, in the walk's order.
    t.plain.getOverlappingPairCache()->cleanProxyFromPairs(t.plainProxies[12], &t.dispatcher);
    t.indexed.cleanProxyFromPairs(t.ourProxies[12], &t.dispatcher);
    EXPECT_EQ(Twin::Pairs(t.plain), Twin::Pairs(t.ours));
    for (int i : {12, 0, 39, 20, 7, 41, 33, 5}) {
        // Read before the proxy is destroyed. Index 41 is a loner, so it covers removal with no
        // pairs.
        size_t had = t.indexed.PartnerCount(t.ourProxies[i]);
        int before = t.indexed.getNumOverlappingPairs();
        t.plain.destroyProxy(t.plainProxies[i], &t.dispatcher);
        t.ours.destroyProxy(t.ourProxies[i], &t.dispatcher);
        EXPECT_EQ(t.indexed.getNumOverlappingPairs(), before - static_cast<int>(had)) << "proxy " << i;
        EXPECT_EQ(Twin::Pairs(t.plain), Twin::Pairs(t.ours)) << "after proxy " << i;
    }
    // Moving apart lets the broadphase's own clean-up drop pairs: the lists follow it.
    for (int step = 0; step < 30; ++step) {
        t.plain.setAabb(t.plainProxies[1], btVector3(50, 50, 50), btVector3(51, 51, 51), &t.dispatcher);
        t.ours.setAabb(t.ourProxies[1], btVector3(50, 50, 50), btVector3(51, 51, 51), &t.dispatcher);
        t.plain.calculateOverlappingPairs(&t.dispatcher);
        t.ours.calculateOverlappingPairs(&t.dispatcher);
    }
    EXPECT_EQ(Twin::Pairs(t.plain), Twin::Pairs(t.ours));
    // These proxies all survived the removals: 1 was moved away, 2 and 6 sit in the cluster, and
    // 42 never had a partner.
    for (int i : {1, 2, 6, 42}) {
        size_t inArray = 0;
        for (auto [a, b] : Twin::Pairs(t.ours)) {
            inArray += a == t.ourProxies[i]->m_uniqueId || b == t.ourProxies[i]->m_uniqueId;
        }
        EXPECT_EQ(t.indexed.PartnerCount(t.ourProxies[i]), inArray) << "proxy " << i;
    }
    for (size_t i = 0; i < t.ourProxies.size(); ++i) {
        // Skips the eight proxies destroyed above, whose pointers are no longer valid.
        if (i != 12 && i != 0 && i != 39 && i != 20 && i != 7 && i != 41 && i != 33 && i != 5) {
            t.plain.destroyProxy(t.plainProxies[i], &t.dispatcher);
            t.ours.destroyProxy(t.ourProxies[i], &t.dispatcher);
        }
    }
    EXPECT_EQ(t.indexed.getNumOverlappingPairs(), 0);
}

// A ragdoll bone among a crowd of kinematic trigger bones: switched, it falls and lands on the
// floor; the floor made a trigger, it falls through.
TEST(IndexedPairCache, ABoneSwitchedInACrowdFallsAndLandsThenFallsThroughATriggerFloor) {
    PhysicsWorld w;
    ColliderId floor = AddFloor(w);
    std::vector<std::pair<BodyId, ColliderId>> bones;
    for (int i = 0; i < 30; ++i) {
        BodyDesc b;
        // Boxes 0.4 wide at 0.3 spacing overlap their neighbours. Bone 29 sits in column 5, row 4,
        // at (1.5, 3.2).
        b.position = {float(i % 6) * 0.3f, 2.0f + float(i / 6) * 0.3f, 0};
        b.kinematic = true;
        b.useGravity = false;
        BodyId id = w.CreateBody(b);
        ColliderDesc c = Box({0, 0, 0}, {0.2f, 0.2f, 0.2f});
        c.body = id;
        c.trigger = true;
        bones.emplace_back(id, w.CreateCollider(c));
    }
    const float kStep = 1.0f / 60.0f;
    // One step before the switch lets the world process the bone as a kinematic trigger among its
    // neighbours first.
    w.Step(kStep);
    auto [bone, collider] = bones[0];
    w.SetTrigger(collider, false);
    w.SetKinematic(bone, false);
    w.SetUseGravity(bone, true);
    for (int i = 0; i < 20; ++i) {
        w.Step(kStep);
    }
    EXPECT_LT(w.BodyPosition(bone).y, 1.5f); // falling, through the triggers around it
    for (int i = 0; i < 120; ++i) {
        w.Step(kStep);
    }
    // Resting height is the box's half extent, 0.2, above a floor top at 0.
    EXPECT_NEAR(w.BodyPosition(bone).y, 0.2f, 0.05f);
    EXPECT_NEAR(w.BodyPosition(bones[29].first).y, 2.0f + 4 * 0.3f, 1e-5f); // the rest stay put
    w.SetTrigger(floor, true);
    for (int i = 0; i < 30; ++i) {
        w.Step(kStep);
    }
    EXPECT_LT(w.BodyPosition(bone).y, -0.5f);
}

} // namespace
} // namespace dz
