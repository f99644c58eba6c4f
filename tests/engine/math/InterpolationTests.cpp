#include "engine/math/Interpolation.h"

#include <cmath>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Rotation.h"

namespace dz {
namespace {

using test::Near;
using test::SameRotation;

TEST(MathInterpolation, LerpClampsTheFraction) {
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 3.0f), 4.0f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_TRUE(Near(Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 7.0f), {2, 4, 6}));
    EXPECT_TRUE(Near(LerpUnclamped(glm::vec3(0), glm::vec3(2, 4, 6), -0.5f), {-1, -2, -3}));
}

TEST(MathInterpolation, SlerpClampsNormalisesAndTakesTheShortPath) {
    glm::quat a = AngleAxis(0, {0, 1, 0});
    glm::quat b = AngleAxis(90, {0, 1, 0});
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), AngleAxis(45, {0, 1, 0})));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 100.0f), b)); // fraction beyond 1 stops at b
    EXPECT_TRUE(SameRotation(Slerp(a, b, -2.0f), a));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(a, b, 2.0f), AngleAxis(180, {0, 1, 0})));
    // The same rotation written as -b still blends the short way.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), AngleAxis(45, {0, 1, 0})));
    // Non-unit and zero inputs.
    glm::quat big(b.w * 5, b.x * 5, b.y * 5, b.z * 5);
    EXPECT_TRUE(SameRotation(Slerp(a, big, 0.5f), AngleAxis(45, {0, 1, 0})));
    EXPECT_TRUE(SameRotation(Slerp(glm::quat(0, 0, 0, 0), b, 0.5f), AngleAxis(45, {0, 1, 0})));
    // A quaternion lerp is normalised and meets the slerp at the ends and the middle.
    glm::quat l = Lerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(l), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(l, AngleAxis(45, {0, 1, 0})));
    EXPECT_TRUE(SameRotation(Lerp(a, b, 9.0f), b));
    // Nearly equal rotations (the short-cut path).
    glm::quat c = AngleAxis(0.01f, {1, 0, 0});
    EXPECT_TRUE(SameRotation(Slerp(a, c, 0.5f), AngleAxis(0.005f, {1, 0, 0}), 1e-7f));
}

TEST(MathInterpolation, RotateTowardsStepsByAtMostTheAngle) {
    glm::quat a = AngleAxis(0, {0, 1, 0});
    glm::quat b = AngleAxis(90, {0, 1, 0});
    EXPECT_TRUE(SameRotation(RotateTowards(a, b, 30), AngleAxis(30, {0, 1, 0})));
    EXPECT_TRUE(SameRotation(RotateTowards(a, b, 120), b));
    EXPECT_TRUE(SameRotation(RotateTowards(a, -b, 30), AngleAxis(30, {0, 1, 0}))); // the short way
    EXPECT_TRUE(SameRotation(RotateTowards(a, b, -5), a));
    glm::quat q = a;
    for (int i = 0; i < 10; ++i) {
        q = RotateTowards(q, b, 10);
    }
    EXPECT_TRUE(SameRotation(q, b));
}

TEST(MathInterpolation, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_FLOAT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_TRUE(Near(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 2.0f), {1.2f, 1.6f, 0}));
    EXPECT_TRUE(Near(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 5.0f), {3, 4, 0}));
    EXPECT_TRUE(Near(MoveTowards(glm::vec3(1), glm::vec3(1), 0.0f), glm::vec3(1)));
    // Stepping repeatedly lands exactly on the target.
    glm::vec3 p(0);
    for (int i = 0; i < 10; ++i) {
        p = MoveTowards(p, glm::vec3(1, 2, 2), 0.7f);
    }
    EXPECT_EQ(p, glm::vec3(1, 2, 2));
}

TEST(MathInterpolation, Angles) {
    struct Case {
        float from, to, delta;
    };
    for (Case c :
         {Case{0, 90, 90}, Case{0, 270, -90}, Case{350, 10, 20}, Case{10, 350, -20}, Case{0, 180, 180},
          Case{180, 0, 180}, Case{0, -180, 180}, Case{720, 45, 45}, Case{-400, 0, 40}}) {
        EXPECT_FLOAT_EQ(DeltaAngle(c.from, c.to), c.delta) << c.from << " -> " << c.to;
    }
    EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(LerpAngle(10, 350, 2.0f), -10.0f); // clamped fraction, unwrapped result
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355.0f);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 50), 10.0f);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(10, 300, 30), -20.0f);
}

TEST(MathInterpolation, SmoothDampMatchesHandWorkedSteps) {
    // T = 1, dt = 0.1 from 10 toward 0: w = 2, x = 0.2, e = 1/1.221080, c = 10,
    // tmp = (0 + 20) * 0.1 = 2, v = (0 - 4) * e, result = (10 + 2) * e.
    float v = 0.0f;
    float e = 1.0f / (1.0f + 0.2f + 0.48f * 0.04f + 0.235f * 0.008f);
    float r = SmoothDamp(10.0f, 0.0f, v, 1.0f, 0.1f);
    EXPECT_NEAR(r, 12.0f * e, 1e-5f);
    EXPECT_NEAR(v, -4.0f * e, 1e-5f);
    EXPECT_NEAR(r, 9.82736f, 1e-4f);
    // The closed form used by the mouse-look recoil: T = dt, v = c toward 0 gives c (3 + dt) / 6.8.
    for (float dt : {0.01f, 0.0166667f, 0.05f}) {
        float vel = 2.0f;
        EXPECT_NEAR(SmoothDamp(2.0f, 0.0f, vel, dt, dt), 2.0f * (3.0f + dt) / 6.8f, 1e-5f);
    }
    // Max speed: the change is limited to maxSpeed * T = 2 as if the target were at 8.
    float v2 = 0.0f;
    EXPECT_NEAR(SmoothDamp(10.0f, 0.0f, v2, 1.0f, 0.1f, 2.0f), 8.0f + 2.4f * e, 1e-5f);
    // Zero frame time changes nothing.
    float v3 = 1.5f;
    EXPECT_FLOAT_EQ(SmoothDamp(3.0f, 0.0f, v3, 0.5f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(v3, 1.5f);
}

TEST(MathInterpolation, SmoothDampDoesNotOvershoot) {
    // A big velocity toward the target would carry past it; it stops there instead.
    float v = -100.0f;
    EXPECT_FLOAT_EQ(SmoothDamp(1.0f, 0.0f, v, 0.3f, 0.1f), 0.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
    // Converges monotonically over many frames.
    float x = 5.0f, vel = 0.0f, last = 5.0f;
    for (int i = 0; i < 200; ++i) {
        x = SmoothDamp(x, 0.0f, vel, 0.2f, 0.016f);
        EXPECT_LE(x, last);
        EXPECT_GE(x, 0.0f);
        last = x;
    }
    EXPECT_NEAR(x, 0.0f, 1e-3f);

    glm::vec3 pv(0);
    glm::vec3 p = SmoothDamp(glm::vec3(10, 0, 0), glm::vec3(0), pv, 1.0f, 0.1f);
    EXPECT_TRUE(Near(p, {9.82736f, 0, 0}, 1e-4f));
    glm::vec3 fast(-100, 0, 0);
    EXPECT_TRUE(Near(SmoothDamp(glm::vec3(1, 0, 0), glm::vec3(0), fast, 0.3f, 0.1f), glm::vec3(0)));
    EXPECT_TRUE(Near(fast, glm::vec3(0)));
    // Vector max speed limits the length of the change.
    glm::vec3 sv(0);
    glm::vec3 s = SmoothDamp(glm::vec3(0, 30, 40), glm::vec3(0), sv, 1.0f, 0.1f, 2.0f);
    EXPECT_NEAR(glm::length(s), 48.0f + 2.4f * (1.0f / 1.22108f), 1e-3f);
}

} // namespace
} // namespace dz
