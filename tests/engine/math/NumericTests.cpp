/*
 * Checks the scalar helpers: rounding and truncation to int, clamping and wrapping, and
 * approximate comparison. Much of it pins the edges, where a plain cast or division would be
 * undefined or give NaN.
 */
#include "engine/math/Numeric.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(MathNumeric, RoundHalfEvenAndTruncate) {
    struct Case {
        double in;
        int round, trunc;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; truncation drops the fraction
    // toward zero.
    for (Case c : {Case{0.5, 0, 0}, Case{1.5, 2, 1}, Case{2.5, 2, 2}, Case{3.5, 4, 3}, Case{-0.5, 0, 0},
                   Case{-1.5, -2, -1}, Case{-2.5, -2, -2}, Case{2.4999, 2, 2}, Case{2.5001, 3, 2},
                   Case{-2.9, -3, -2}, Case{0.9, 1, 0}, Case{7.0, 7, 7}}) {
        EXPECT_EQ(RoundHalfEven(c.in), c.round) << c.in;
        EXPECT_EQ(TruncateToInt(c.in), c.trunc) << c.in;
    }
    // Casting NaN or an out-of-range value to int is undefined in C++, so NaN becomes 0 and large
    // values stop at the int limits.
    EXPECT_EQ(RoundHalfEven(NAN), 0);
    EXPECT_EQ(TruncateToInt(NAN), 0);
    EXPECT_EQ(RoundHalfEven(1e20), INT_MAX);
    EXPECT_EQ(TruncateToInt(-1e20), INT_MIN);
    EXPECT_EQ(TruncateToInt(-INFINITY), INT_MIN);
}

TEST(MathNumeric, ClampRepeatPingPongInverseLerp) {
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(Clamp(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(Clamp01(-0.1f), 0.0f);
    EXPECT_FLOAT_EQ(Repeat(370.0f, 360.0f), 10.0f);
    EXPECT_FLOAT_EQ(Repeat(-10.0f, 360.0f), 350.0f);
    EXPECT_FLOAT_EQ(Repeat(720.0f, 360.0f), 0.0f);
    EXPECT_FLOAT_EQ(PingPong(0.5f, 2.0f), 0.5f);
    // The value climbs to 2 and comes back: 3 is 1 past the top, so 1. A full cycle is 4, so 4.5
    // reads 0.5.
    EXPECT_FLOAT_EQ(PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(PingPong(4.5f, 2.0f), 0.5f);
    // Vertical speed from 50 (t = 0) to -50 (t = 1), limited.
    EXPECT_FLOAT_EQ(InverseLerp(50.0f, -50.0f, 0.0f), 0.5f);
    // (−80 − 50) / (−50 − 50) = 1.3, clamped to 1.
    EXPECT_FLOAT_EQ(InverseLerp(50.0f, -50.0f, -80.0f), 1.0f);
    // Equal ends would divide by zero; the result is 0 instead.
    EXPECT_FLOAT_EQ(InverseLerp(3.0f, 3.0f, 7.0f), 0.0f);
    EXPECT_FLOAT_EQ(Sign(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Sign(-2.0f), -1.0f);
}

TEST(MathNumeric, Approximately) {
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Approximately(0.0f, 0.0f));
    // The tolerance grows with the values: 1e-6 is too far from 0, yet 0.5 is close enough at a
    // million.
    EXPECT_FALSE(Approximately(0.0f, 1e-6f));
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
}

} // namespace
} // namespace dz
