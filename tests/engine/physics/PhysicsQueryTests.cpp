// Queries against hand-computed geometry: rays, lines, sphere and capsule casts, overlaps.

#include "tests/engine/physics/PhysicsTestWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace dz;
using namespace dz::test;

namespace {

// Unit box at (5, 0, 0) (faces at x = 4.5 and 5.5), sphere radius 1 at (0, 0, 5), a trigger box
// at (-5, 0, 0) on layer 8, a box on layer 2 at (0, 5, 0), a capsule (r 0.5, h 2) at (0, 0, -5).
struct QueryWorld : ::testing::Test {
    PhysicsWorld w;
    // Each id is 0 until SetUp fills it in, and 0 is also what CreateCollider returns for a
    // refused shape, so it never stands for a real collider here. The tables refer to these fields
    // through member pointers.
    ColliderId box = 0, sphere = 0, trigger = 0, ignoreRay = 0, capsule = 0;
    void SetUp() override {
        box = w.CreateCollider(Box({5, 0, 0}, {0.5f, 0.5f, 0.5f}));
        sphere = w.CreateCollider(Sphere({0, 0, 5}, 1.0f));
        ColliderDesc t = Box({-5, 0, 0}, {0.5f, 0.5f, 0.5f});
        t.trigger = true;
        t.layer = 8;
        trigger = w.CreateCollider(t);
        ColliderDesc ig = Box({0, 5, 0}, {0.5f, 0.5f, 0.5f});
        // An empty filter still finds this box. Only kDefaultRayLayers leaves it out, which the
        // two ignore-raycast rows of the ray table check against each other.
        ig.layer = kIgnoreRaycastLayer;
        ignoreRay = w.CreateCollider(ig);
        ColliderDesc c;
        c.shape.type = ShapeType::Capsule;
        c.shape.radius = 0.5f;
        // The height includes the rounded ends: the capsule spans y = -1 to 1, so the ray dropped
        // from y = 10 meets the top after 9 units.
        c.shape.height = 2.0f;
        c.position = {0, 0, -5};
        capsule = w.CreateCollider(c);
    }
};

// Each row casts one ray into the fixture's scene. A collider that holds the start point, or has
// it on its surface, is not reported, but the ray goes on to what lies behind: from the trigger's
// centre at x = -5 to the box face at 4.5 is 9.5. The off-centre sphere row follows from the
// circle: at x = 0.6 the surface is sqrt(1 - 0.36) = 0.8 in front of the centre, so the hit comes
// at 5 - 0.8 = 4.2.
TEST_F(QueryWorld, RaycastTable) {
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
        float maxDistance;
        // Layer mask first, then whether triggers count. The mask has one bit per layer, so ~(1u
        // << 8) removes just the trigger's layer.
        QueryFilter filter;
        ColliderId QueryWorld::*expect; // nullptr: no hit
        float distance;
        glm::vec3 normal;
    } cases[] = {
        {"box face", {0, 0, 0}, {1, 0, 0}, 100, {}, &QueryWorld::box, 4.5f, {-1, 0, 0}},
        {"box out of reach", {0, 0, 0}, {1, 0, 0}, 4.4f, {}, nullptr, 0, {}},
        {"box just in reach", {0, 0, 0}, {1, 0, 0}, 4.51f, {}, &QueryWorld::box, 4.5f, {-1, 0, 0}},
        {"unnormalised direction", {0, 0, 0}, {3, 0, 0}, 100, {}, &QueryWorld::box, 4.5f, {-1, 0, 0}},
        {"unlimited length",
         {-1000, 0, 0},
         {1, 0, 0},
         INFINITY,
         {kAllLayers, false},
         &QueryWorld::box,
         1004.5f,
         {-1, 0, 0}},
        {"sphere", {0, 0, 0}, {0, 0, 1}, 100, {}, &QueryWorld::sphere, 4.0f, {0, 0, -1}},
        {"sphere off centre",
         {0.6f, 0, 0},
         {0, 0, 1},
         100,
         {},
         &QueryWorld::sphere,
         5.0f - 0.8f,
         {0.6f, 0, -0.8f}},
        {"capsule side", {0, 0, 0}, {0, 0, -1}, 100, {}, &QueryWorld::capsule, 4.5f, {0, 0, 1}},
        {"capsule cap from above", {0, 10, -5}, {0, -1, 0}, 100, {}, &QueryWorld::capsule, 9.0f, {0, 1, 0}},
        {"trigger hit by default", {0, 0, 0}, {-1, 0, 0}, 100, {}, &QueryWorld::trigger, 4.5f, {1, 0, 0}},
        {"trigger skipped when asked", {0, 0, 0}, {-1, 0, 0}, 100, {kAllLayers, false}, nullptr, 0, {}},
        {"trigger layer masked out", {0, 0, 0}, {-1, 0, 0}, 100, {~(1u << 8), true}, nullptr, 0, {}},
        {"ignore-raycast layer, all layers",
         {0, 0, 0},
         {0, 1, 0},
         100,
         {},
         &QueryWorld::ignoreRay,
         4.5f,
         {0, -1, 0}},
        {"ignore-raycast layer, default mask",
         {0, 0, 0},
         {0, 1, 0},
         100,
         {kDefaultRayLayers, true},
         nullptr,
         0,
         {}},
        {"start inside the box", {5, 0, 0}, {1, 0, 0}, 100, {}, nullptr, 0, {}},
        {"start inside the sphere", {0, 0, 5}, {0, 0, 1}, 100, {}, nullptr, 0, {}},
        {"start inside the capsule", {0, 0, -5}, {0, 1, 0}, 100, {}, nullptr, 0, {}},
        {"start on the box surface", {4.5f, 0, 0}, {1, 0, 0}, 100, {}, nullptr, 0, {}},
        {"inside the trigger, sees the box behind",
         {-5, 0, 0},
         {1, 0, 0},
         100,
         {},
         &QueryWorld::box,
         9.5f,
         {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        QueryHit hit;
        bool got = w.Raycast(c.origin, c.dir, c.maxDistance, &hit, c.filter);
        // ASSERT ends the whole test at the first wrong row, so the checks below never read a hit
        // that was not filled in.
        ASSERT_EQ(got, c.expect != nullptr) << c.name;
        if (!got) {
            // A miss row has a null member pointer and a zero normal. Going on would dereference
            // the one and normalise the other.
            continue;
        }
        EXPECT_EQ(hit.collider, this->*c.expect) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
        EXPECT_NEAR(glm::length(hit.normal - glm::normalize(c.normal)), 0.0f, 0.02f) << c.name;
        // The direction is normalised because distances are in world units, not multiples of dir:
        // the {3, 0, 0} row must still land 4.5 away, not 13.5.
        glm::vec3 expectPoint = c.origin + glm::normalize(c.dir) * c.distance;
        EXPECT_NEAR(glm::length(hit.point - expectPoint), 0.0f, 0.05f) << c.name;
    }
}

// Static boxes are answered by slabs rather than Bullet's convex cast: turned boxes, thin ones,
// glancing rays, and rays from inside or along a face come out as the geometry says.
TEST(RayBoxes, TurnedThinAndGlancingBoxesAsTheGeometrySays) {
    PhysicsWorld w;
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    // The box's own z axis after the turn, about (0.5, 0, 0.866). The first row starts 5 back
    // along it, and the half extent of 1 leaves 4 to the face.
    const glm::vec3 forward = turn * glm::vec3(0, 0, 1);
    const ColliderId turned = w.CreateCollider(Box({20, 0, 0}, {1, 1, 1}, turn));
    const ColliderId thin = w.CreateCollider(Box({0, 0, 20}, {2, 2, 0.005f}));
    // The colliders are locals created above, so a row can hold the id itself instead of a member
    // pointer. The glancing row's distance is the 9.995 travelled in z times sqrt(2), which is
    // 14.135.
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
        ColliderId expect; // 0: no hit
        float distance;
        glm::vec3 normal;
    } cases[] = {
        // Along the turned box's own forward, 5 from its centre: its near face is 4 away.
        {"turned face", glm::vec3(20, 0, 0) - forward * 5.0f, forward, turned, 4.0f, -forward},
        // The 0.01 plate at z = 20: the near face at 19.995.
        {"thin plate", {0, 0, 0}, {0, 0, 1}, thin, 19.995f, {0, 0, -1}},
        {"thin plate from behind", {0, 0, 40}, {0, 0, -1}, thin, 19.995f, {0, 0, 1}},
        // 45° across the plate's corner region, still inside its 2 × 2 face.
        {"glancing", {-10, 0, 10}, {1, 0, 1}, thin, 14.135f, {0, 0, -1}},
        {"from inside the turned box", {20, 0.5f, 0}, {1, 0, 0}, 0, 0, {}},
        {"parallel beside the plate", {2.5f, 0, 0}, {0, 0, 1}, 0, 0, {}},
        {"short of the plate", {0, 0, 0}, {0, 0, 1}, 0, 0, {}}, // max distance 19 below
    };
    for (const Case& c : cases) {
        QueryHit hit;
        // One row needs a shorter ray, picked out by its name, so renaming that row gives it a
        // reach of 100 and turns its miss into a hit. 19 stops short of the near face at 19.995.
        const float reach = std::string(c.name) == "short of the plate" ? 19.0f : 100.0f;
        const bool got = w.Raycast(c.origin, c.dir, reach, &hit, {});
        ASSERT_EQ(got, c.expect != 0) << c.name;
        if (!got)
            continue;
        EXPECT_EQ(hit.collider, c.expect) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
        EXPECT_NEAR(glm::length(hit.normal - glm::normalize(c.normal)), 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f, 2e-3f)
            << c.name;
    }
}

TEST_F(QueryWorld, LinecastStopsAtItsEnd) {
    QueryHit hit;
    // The near face is at x = 4.5, so a segment ending at 4.4 must miss although an endless ray
    // the same way would hit.
    EXPECT_FALSE(w.Linecast({0, 0, 0}, {4.4f, 0, 0}, &hit));
    ASSERT_TRUE(w.Linecast({0, 0, 0}, {10, 0, 0}, &hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // From behind the far face going back, it meets the far face only once it is past it.
    ASSERT_TRUE(w.Linecast({6, 0, 0}, {0, 0, 0}, &hit));
    EXPECT_NEAR(hit.point.x, 5.5f, 1e-3f);
    // x = 5.2 is inside the box, which therefore is not reported, and the segment ends at the
    // origin before it could reach the trigger at x = -4.5.
    EXPECT_FALSE(w.Linecast({5.2f, 0, 0}, {0, 0, 0}, &hit));
}

// The distance is how far the shape travels until it touches, not how far away the contact point
// is: a sphere of radius 0.5 stops 4.5 - 0.5 = 4.0 along. The grazing row passes at y = 1.01, just
// over the box's 0.5 plus the radius of 0.5. A shape that already overlaps a collider at the start
// does not report it, as with rays.
TEST_F(QueryWorld, ShapeCastTable) {
    struct Case {
        const char* name;
        bool capsuleCast;
        glm::vec3 origin, dir;
        float radius, maxDistance;
        ColliderId QueryWorld::*expect;
        float distance;
    } cases[] = {
        {"sphere at box", false, {0, 0, 0}, {1, 0, 0}, 0.5f, 100, &QueryWorld::box, 4.0f},
        {"sphere grazing box edge misses", false, {0, 1.01f, 0}, {1, 0, 0}, 0.5f, 100, nullptr, 0},
        {"sphere at sphere", false, {0, 0, 0}, {0, 0, 1}, 0.5f, 100, &QueryWorld::sphere, 3.5f},
        {"sphere starting inside the box", false, {5, 0, 0}, {1, 0, 0}, 0.25f, 100, nullptr, 0},
        {"sphere starting overlapping the box", false, {4.3f, 0, 0}, {1, 0, 0}, 0.25f, 100, nullptr, 0},
        {"sphere short of the box", false, {0, 0, 0}, {1, 0, 0}, 0.5f, 3.9f, nullptr, 0},
        {"capsule at box", true, {0, 0, 0}, {1, 0, 0}, 0.3f, 100, &QueryWorld::box, 4.2f},
        {"capsule down onto box top",
         true,
         {5, 5, 0},
         {0, -1, 0},
         0.3f,
         100,
         &QueryWorld::box,
         5.0f - 0.5f - 0.3f - 0.5f},
    };
    for (const Case& c : cases) {
        QueryHit hit;
        bool got;
        if (c.capsuleCast) {
            // The two points are the centres of the end spheres, so the capsule reaches 0.5 plus
            // the radius above and below the origin. Dropped from y = 5 onto the box top at 0.5,
            // it travels 5 - 0.5 - 0.3 - 0.5 = 3.7.
            got = w.CapsuleCast(c.origin - glm::vec3(0, 0.5f, 0), c.origin + glm::vec3(0, 0.5f, 0), c.radius,
                                c.dir, c.maxDistance, &hit);
        } else {
            got = w.SphereCast(c.origin, c.radius, c.dir, c.maxDistance, &hit);
        }
        ASSERT_EQ(got, c.expect != nullptr) << c.name;
        if (got) {
            EXPECT_EQ(hit.collider, this->*c.expect) << c.name;
            EXPECT_NEAR(hit.distance, c.distance, 0.02f) << c.name;
        }
    }
}

TEST_F(QueryWorld, OverlapsListEachColliderOnceNearestFirstThenByCreation) {
    std::vector<QueryHit> hits;
    // The closest surface, the sphere's, is 4 from the origin, so a radius of 3 finds nothing.
    EXPECT_EQ(w.OverlapSphere({0, 0, 0}, 3.0f, hits), 0);
    // Touches the box (nearest point 0.5 from the centre) and the sphere (0 + 1 away).
    EXPECT_EQ(w.OverlapSphere({4, 0, 2}, 2.2f, hits), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, box);
    // Emptied so that the size and the indexes below can only come from the next query.
    hits.clear();
    EXPECT_EQ(w.OverlapSphere({2.5f, 0, 2.5f}, 3.5f, hits), 2);
    ASSERT_EQ(hits.size(), 2u);
    // Box nearest point (4.5, 0, 0.5): 2.83 away; sphere surface: |(2.5,0,-2.5)| - 1 = 2.54 away.
    EXPECT_EQ(hits[0].collider, sphere);
    // The box was created before the sphere yet comes second, so distance outranks creation order.
    EXPECT_EQ(hits[1].collider, box);
    // The distance runs from the query's centre to the collider's nearest surface, hence the
    // sphere's radius of 1 taken off.
    EXPECT_NEAR(hits[0].distance, std::sqrt(12.5f) - 1.0f, 0.02f);

    // Two equal distances: creation order decides.
    PhysicsWorld w2;
    ColliderId a = w2.CreateCollider(Box({2, 0, 0}, {0.5f, 0.5f, 0.5f}));
    ColliderId b = w2.CreateCollider(Box({-2, 0, 0}, {0.5f, 0.5f, 0.5f}));
    // Both boxes have their nearest face 1.5 away. The query is repeated to show that the order of
    // a tie is stable from call to call.
    for (int i = 0; i < 3; ++i) {
        std::vector<QueryHit> h;
        ASSERT_EQ(w2.OverlapSphere({0, 0, 0}, 2.0f, h), 2);
        EXPECT_EQ(h[0].collider, a);
        EXPECT_EQ(h[1].collider, b);
    }
    std::vector<QueryHit> boxHits;
    // The query box lies wholly inside the trigger and still counts, unlike a cast that starts
    // inside a collider.
    EXPECT_EQ(w.OverlapBox({-5, 0, 0}, {0.1f, 0.1f, 0.1f}, glm::quat(1, 0, 0, 0), boxHits), 1);
    EXPECT_EQ(boxHits[0].collider, trigger);
    boxHits.clear();
    EXPECT_EQ(
        w.OverlapBox({-5, 0, 0}, {0.1f, 0.1f, 0.1f}, glm::quat(1, 0, 0, 0), boxHits, {kAllLayers, false}), 0);
    // The box top is at y = 0.5: a sphere of radius 0.5 at 0.9 reaches down to 0.4 and touches,
    // one at 1.1 reaches only 0.6.
    EXPECT_TRUE(w.CheckSphere({5, 0.9f, 0}, 0.5f));
    EXPECT_FALSE(w.CheckSphere({5, 1.1f, 0}, 0.5f));
    EXPECT_TRUE(w.CheckCapsule({0, 0, 4}, {0, 0, 3}, 0.1f));
}

TEST_F(QueryWorld, AllHitsInDistanceOrder) {
    std::vector<QueryHit> hits;
    w.CreateCollider(Box({10, 0, 0}, {0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(w.RaycastAll({0, 0, 0}, {1, 0, 0}, 100, hits), 2);
    EXPECT_EQ(hits[0].collider, box);
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-3f);
    hits.clear();
    // Starting at x = -10, the sphere passes the trigger, the fixture's box and the box added
    // above, touching them after 4.3, 14.3 and 19.3. Triggers are part of the result by default.
    EXPECT_EQ(w.SphereCastAll({-10, 0, 0}, 0.2f, {1, 0, 0}, 30, hits), 3);
    EXPECT_EQ(hits[0].collider, trigger);
    EXPECT_EQ(hits[1].collider, box);
}

TEST(PhysicsQueries, CompoundChildrenReportTheirOwnColliderAndBody) {
    PhysicsWorld w;
    BodyDesc bd;
    bd.position = {0, 0, 0};
    bd.kinematic = true;
    bd.user = 9;
    BodyId body = w.CreateBody(bd);
    ColliderDesc left = Box({-2, 0, 0}, {0.5f, 0.5f, 0.5f});
    left.body = body;
    left.user = 1;
    ColliderDesc right = Sphere({2, 0, 0}, 0.5f);
    right.body = body;
    right.user = 2;
    // The layer belongs to the collider, not to the body, so the last check can mask out this
    // child alone.
    right.layer = 5;
    ColliderId l = w.CreateCollider(left);
    ColliderId r = w.CreateCollider(right);
    QueryHit hit;
    ASSERT_TRUE(w.Raycast({2, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider, r);
    EXPECT_EQ(hit.colliderUser, 2u);
    EXPECT_EQ(hit.body, body);
    EXPECT_EQ(hit.bodyUser, 9u);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(w.SphereCast({-2, 5, 0}, 0.1f, {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider, l);
    // With layer 5 masked out the ray at x = 2 meets nothing, since the other child only spans x =
    // -2.5 to -1.5.
    EXPECT_FALSE(w.Raycast({2, 5, 0}, {0, -1, 0}, 10, &hit, {~(1u << 5), true}));
}

TEST(PhysicsQueries, MeshAndHeightfieldColliders) {
    PhysicsWorld w;
    ColliderDesc mesh;
    mesh.shape.type = ShapeType::Mesh;
    mesh.shape.points = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Both triangles wind so that their normals point to +y. Swapping two indices of a triangle
    // would turn its solid side down and make the ray from above miss.
    mesh.shape.indices = {0, 2, 1, 0, 3, 2};
    ColliderId m = w.CreateCollider(mesh);
    QueryHit hit;
    ASSERT_TRUE(w.Raycast({1, 3, 1}, {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider, m);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_FALSE(w.Raycast({1, -3, 1}, {0, 1, 0}, 10, &hit)); // from behind: one-sided

    ColliderDesc hf;
    hf.shape.type = ShapeType::Heightfield;
    hf.shape.columns = 3;
    hf.shape.rows = 3;
    hf.shape.size = {20, 0, 20};
    // Nine samples over 20 x 20 put them 10 apart, and the position is the field's corner, so the
    // peak of 4 stands at (110, 110) in the world.
    hf.shape.heights = {0, 0, 0, 0, 4, 0, 0, 0, 0};
    hf.position = {100, 0, 100};
    ColliderId t = w.CreateCollider(hf);
    ASSERT_TRUE(w.Raycast({110, 10, 110}, {0, -1, 0}, 20, &hit));
    EXPECT_EQ(hit.collider, t);
    EXPECT_NEAR(hit.point.y, 4.0f, 1e-3f);
    ASSERT_TRUE(w.Raycast({105, 10, 110}, {0, -1, 0}, 20, &hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    // Only 1 in from the corner the ground must be exactly 0: the cell is split between its two
    // other low corners, so this triangle is flat. Blending all four corners would give 0.04, well
    // outside the tolerance.
    ASSERT_TRUE(w.Raycast({101, 10, 101}, {0, -1, 0}, 20, &hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
}

TEST(PhysicsQueries, BadQueriesAreRefusedWithOneLine) {
    PhysicsWorld w;
    w.CreateCollider(Box({0, 0, 0}, {1, 1, 1}));
    // Created after the valid collider, so the counts below belong to the queries alone.
    LogCapture log;
    std::vector<QueryHit> hits;
    EXPECT_FALSE(w.Raycast({NAN, 0, 0}, {1, 0, 0}, 10, nullptr));
    EXPECT_FALSE(w.SphereCast({0, 5, 0}, -1.0f, {0, -1, 0}, 10, nullptr));
    // A radius of 0 is refused with a warning even though the point is inside the box.
    EXPECT_EQ(w.OverlapSphere({0, 0, 0}, 0.0f, hits), 0);
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}, -1.0f, nullptr));
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, 0, 0}, 10, nullptr)); // no direction: no hit, no complaint
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
}

} // namespace
