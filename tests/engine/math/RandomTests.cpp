#include "engine/math/Random.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(MathRandom, GoldenSequence) {
    // pcg32 on its default stream, seeded with 42. These values are the same on every machine;
    // if they change, every recorded scenario changes with them.
    Random r(42);
    const std::array<std::uint32_t, 6> golden = {0xc2f57bd6u, 0x6b07c4a9u, 0x72b7b29bu,
                                                 0x44215383u, 0xf5af5eadu, 0x68beb632u};
    for (std::uint32_t g : golden) {
        EXPECT_EQ(r.NextUInt(), g);
    }
    Random v(7);
    EXPECT_FLOAT_EQ(v.Value(), 0.296501666f);
    EXPECT_EQ(v.Range(-5, 5), 4);
    EXPECT_FLOAT_EQ(v.Range(200.0f, 400.0f), 281.98111f);
}

TEST(MathRandom, SeedRestartsAndStateResumes) {
    Random a(123), b(999);
    b.Seed(123);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.NextUInt(), b.NextUInt());
    }
    std::uint64_t saved = a.State();
    float next = a.Value();
    a.Value();
    a.SetState(saved);
    EXPECT_EQ(a.Value(), next);
    EXPECT_NE(Random(1).NextUInt(), Random(2).NextUInt());
}

TEST(MathRandom, Ranges) {
    Random r(5);
    EXPECT_EQ(r.Range(3, 3), 3);
    EXPECT_EQ(r.Range(4, 1), 4);
    std::array<int, 10> counts{};
    for (int i = 0; i < 20000; ++i) {
        int n = r.Range(-5, 5); // -5..4
        ASSERT_GE(n, -5);
        ASSERT_LT(n, 5);
        counts[n + 5]++;
    }
    for (int c : counts) {
        EXPECT_NEAR(c, 2000, 250);
    }
    for (int i = 0; i < 5000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        float f = r.Range(0.05f, 0.1f);
        ASSERT_GE(f, 0.05f);
        ASSERT_LE(f, 0.1f);
        float g = r.Range(5.0f, -5.0f); // reversed ends still stay inside
        ASSERT_GE(g, -5.0f);
        ASSERT_LE(g, 5.0f);
    }
    // The widest integer span does not overflow.
    int wide = r.Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(MathRandom, PointsAndRotations) {
    Random r(11);
    double sumLen3 = 0.0;
    for (int i = 0; i < 4000; ++i) {
        glm::vec3 in = r.InsideUnitSphere();
        ASSERT_LE(glm::length(in), 1.0f + 1e-6f);
        sumLen3 += std::pow(glm::length(in), 3.0);
        ASSERT_NEAR(glm::length(r.OnUnitSphere()), 1.0f, 1e-5f);
        ASSERT_LE(glm::length(r.InsideUnitCircle()), 1.0f + 1e-6f);
        glm::quat q = r.RotationUniform();
        ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
    }
    // Uniform in the ball: the cube of the radius is uniform in [0, 1], mean 1/2.
    EXPECT_NEAR(sumLen3 / 4000.0, 0.5, 0.03);
}

TEST(MathRandom, EngineGeneratorIsOneInstance) {
    EngineRandom().Seed(77);
    Random expected(77);
    EXPECT_EQ(&EngineRandom(), &EngineRandom());
    EXPECT_EQ(EngineRandom().NextUInt(), expected.NextUInt());
}

} // namespace
} // namespace dz
