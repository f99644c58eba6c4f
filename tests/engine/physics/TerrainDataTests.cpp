// Terrain data: heights, texture weights, trees, and the heightfield collider built from it.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TerrainData.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace dz;

TEST(TerrainData, HeightsWeightsAndTrees) {
    TerrainData t;
    ASSERT_TRUE(t.SetSize({100, 20, 50}));
    // Three samples a side over 100 x 50 make cells of 50 x 25. Heights are plain units, not
    // fractions of the 20 given as the size.
    ASSERT_TRUE(t.SetHeights(3, {0, 0, 0, 0, 10, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(t.HeightAt(50, 25), 10.0f);
    // Three quarters across the cell both ways, on the triangle with the peak: 10 * (0.75 + 0.75 -
    // 1) = 5.
    EXPECT_FLOAT_EQ(t.HeightAt(37.5f, 18.75f), 5.0f);
    EXPECT_FLOAT_EQ(t.HeightAt(25, 12.5f), 0.0f); // on the split between two low corners
    EXPECT_FLOAT_EQ(t.HeightAt(-10, 25), 0.0f);   // clamped to the edge

    // 2 x 2 cells, 3 layers (concrete, grass, dirt).
    ASSERT_TRUE(t.SetWeights(2, 2, 3, {1, 0, 0, 0, 1, 0, 0, 0.4f, 0.6f, 0.5f, 0.5f, 0}));
    // Weights are stored cell by cell, x first, with the three layers of a cell side by side. (10,
    // 40) falls in the third cell, {0, 0.4, 0.6}.
    EXPECT_EQ(t.DominantLayerAt(10, 10), 0);
    EXPECT_EQ(t.DominantLayerAt(60, 10), 1);
    EXPECT_EQ(t.DominantLayerAt(10, 40), 2);
    EXPECT_EQ(t.DominantLayerAt(60, 40), 0);  // equal weights: the first
    EXPECT_EQ(t.DominantLayerAt(100, 50), 0); // the far edge reads the last cell
    std::vector<float> wts = t.WeightsAt(10, 40);
    ASSERT_EQ(wts.size(), 3u);
    EXPECT_FLOAT_EQ(wts[2], 0.6f);

    t.trees = {{0, {0.5f, 0, 0.5f}, 1, 1}, {1, {0.1f, 0, 0.2f}, 2, 2}};
    // Tree positions are fractions of the terrain size: 0.1 * 100 and 0.2 * 50 both give 10.
    EXPECT_EQ(t.TreeLocalPosition(t.trees[1]), glm::vec3(10, 0, 10));
    EXPECT_TRUE(t.RemoveTree(0));
    EXPECT_FALSE(t.RemoveTree(5));
    ASSERT_EQ(t.trees.size(), 1u);
    EXPECT_EQ(t.trees[0].prototype, 1);

    LogCapture log;
    EXPECT_FALSE(t.SetHeights(3, {0, 1}));
    EXPECT_FALSE(t.SetSize({0, 1, 1}));
    EXPECT_FALSE(t.SetWeights(2, 2, 3, {1, 2}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_FLOAT_EQ(t.HeightAt(50, 25), 10.0f); // unchanged
}

TEST(TerrainData, ColliderMatchesHeightAtAndRebuildsOnChange) {
    TerrainData t;
    t.SetSize({40, 10, 40});
    std::vector<float> h(5 * 5);
    for (int z = 0; z < 5; ++z) {
        for (int x = 0; x < 5; ++x) {
            // A plane twice as steep in z as in x, so swapped axes would show up as wrong heights.
            h[z * 5 + x] = static_cast<float>(x + 2 * z) * 0.5f;
        }
    }
    t.SetHeights(5, h);
    PhysicsWorld w;
    ColliderDesc d;
    d.shape = t.HeightfieldShape();
    // The shape starts at its corner, so this centres it on the origin and lifts it by 1. The rays
    // subtract the same 20, and the expected heights add the 1.
    d.position = {-20, 1, -20};
    ColliderId id = w.CreateCollider(d);
    for (glm::vec2 p : {glm::vec2(3, 4), glm::vec2(17.5f, 31), glm::vec2(39, 1), glm::vec2(22, 22)}) {
        QueryHit hit;
        ASSERT_TRUE(w.Raycast({p.x - 20, 50, p.y - 20}, {0, -1, 0}, 100, &hit));
        EXPECT_NEAR(hit.point.y, 1 + t.HeightAt(p.x, p.y), 1e-3f) << p.x << "," << p.y;
    }
    std::vector<float> flat(25, 0.0f);
    w.SetHeights(id, flat);
    QueryHit hit;
    ASSERT_TRUE(w.Raycast({0, 50, 0}, {0, -1, 0}, 100, &hit));
    // The slope stood at 1 + 3 = 4 here, so a hit at 1 proves that the existing collider took the
    // new heights.
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}
