/*
 * Checks the rotation helpers against hand-worked directions, then through round trips between
 * Euler angles and quaternions over fixed, grid and random cases. Angles are in degrees. Results
 * are mostly compared as rotated vectors or with SameRotation rather than by component, because q
 * and −q, and different Euler triples, can describe the same rotation. Zero, parallel, opposite
 * and non-unit inputs are covered as well, since that is where a plain normalise or cross product
 * breaks down.
 */
#include "engine/math/Rotation.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Random.h"

namespace dz {
namespace {

using test::Near;
using test::SameRotation;

const glm::vec3 kRight(1, 0, 0), kUp(0, 1, 0), kForward(0, 0, 1);

TEST(MathRotation, AngleAxisGivesTheOrdinaryNumbers) {
    // A quarter turn about an axis takes a perpendicular vector v to cross(axis, v): up × forward
    // is right, right × forward is −up, and forward × up is −right.
    EXPECT_TRUE(Near(AngleAxis(90, kUp) * kForward, kRight));
    EXPECT_TRUE(Near(AngleAxis(90, kRight) * kForward, -kUp));
    EXPECT_TRUE(Near(AngleAxis(90, kForward) * kUp, -kRight));
    // Positive pitch about the left axis looks up.
    EXPECT_TRUE(Near(AngleAxis(90, -kRight) * kForward, kUp));
    // The axis need not be unit; a zero axis is no rotation.
    EXPECT_TRUE(Near(AngleAxis(90, kUp * 5.0f) * kForward, kRight));
    EXPECT_TRUE(SameRotation(AngleAxis(90, glm::vec3(0)), glm::quat(1, 0, 0, 0)));
}

TEST(MathRotation, EulerAppliesZThenXThenYAboutFixedAxes) {
    EXPECT_TRUE(Near(EulerToQuat({0, 90, 0}) * kForward, kRight));
    EXPECT_TRUE(Near(EulerToQuat({90, 0, 0}) * kForward, -kUp));
    EXPECT_TRUE(Near(EulerToQuat({0, 0, 90}) * kUp, -kRight));
    glm::vec3 e(15, 30, 10);
    // Quaternion products act from right to left, so the roll about z written last is applied
    // first.
    glm::quat expected = AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward);
    EXPECT_TRUE(SameRotation(EulerToQuat(e), expected));
    // Roll first, then pitch: up rolled to -right then pitched about x stays -right; then yaw 90
    // turns -right to forward.
    EXPECT_TRUE(Near(EulerToQuat({90, 90, 90}) * kUp, kForward));
}

TEST(MathRotation, EulerReadsBackInZeroTo360) {
    struct Case {
        glm::vec3 in, out;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},       {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},     {{0, 370, 0}, {0, 10, 0}},          {{0, 0, -40}, {0, 0, 320}},
        {{7, -85, -40}, {7, 275, 320}}, {{-30, 200, 190}, {330, 200, 190}}, {{89, 45, 10}, {89, 45, 10}},
        {{100, 0, 0}, {80, 180, 180}}, // pitch past vertical reads the other way round
        {{180, 0, 0}, {0, 180, 180}},   {{0, 359.5f, 0}, {0, 359.5f, 0}},
    };
    for (const Case& c : cases) {
        // Different triples can mean one rotation, so the result is compared with the chosen
        // reading in out and not with in. A pitch of 100 comes back as 80 with yaw and roll both
        // 180.
        glm::vec3 e = QuatToEuler(EulerToQuat(c.in));
        SCOPED_TRACE(testing::Message() << "euler (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        EXPECT_TRUE(Near(e, c.out, 2e-3f));
        for (int i = 0; i < 3; ++i) {
            // The upper end is open: an angle may read 0 but not 360.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_TRUE(SameRotation(EulerToQuat(e), EulerToQuat(c.in)));
    }
}

// At a pitch of ±90 yaw and roll turn about the same line, so only their combination can be
// recovered. For yaw 30 and roll 20 it is 30 − 20 = 10 at pitch 90, and 30 + 20 = 50 at pitch −90.
TEST(MathRotation, EulerAtVerticalPitchPutsAllTurnInYaw) {
    for (float pitch : {90.0f, -90.0f}) {
        for (glm::vec3 yz : {glm::vec3(0, 30, 0), glm::vec3(0, 30, 20), glm::vec3(0, 0, 50)}) {
            glm::vec3 in(pitch, yz.y, yz.z);
            glm::quat q = EulerToQuat(in);
            glm::vec3 e = QuatToEuler(q);
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << " yaw " << yz.y << " roll " << yz.z);
            // The sine of the pitch is flat at vertical, where an error of 1e-7 already amounts to
            // about 0.026 degrees, so the angle gets a wide tolerance. The rotation itself is held
            // to a tight one below.
            EXPECT_NEAR(e.x, pitch > 0 ? 90.0f : 270.0f, 0.05f);
            EXPECT_EQ(e.z, 0.0f);
            EXPECT_TRUE(SameRotation(EulerToQuat(e), q, 1e-6f));
        }
    }
}

// The steps of 22.5 land exactly on pitches of ±90, so the vertical case is met with many yaws and
// rolls. Rotations are compared because inputs such as −180 do not read back as written.
TEST(MathRotation, EulerRoundTripsOverAGrid) {
    for (float x = -180; x <= 180; x += 22.5f) {
        for (float y = -180; y <= 180; y += 45) {
            for (float z = -180; z <= 180; z += 45) {
                glm::quat q = EulerToQuat({x, y, z});
                EXPECT_TRUE(SameRotation(EulerToQuat(QuatToEuler(q)), q, 1e-6f)) << x << " " << y << " " << z;
            }
        }
    }
}

TEST(MathRotation, EulerRoundTripsForRandomRotations) {
    // A fixed seed gives the same rotations on each run, so the index printed on failure finds the
    // same case again.
    Random random(99);
    for (int i = 0; i < 2000; ++i) {
        glm::quat q = random.RotationUniform();
        glm::vec3 e = QuatToEuler(q);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(e[k], 0.0f);
            ASSERT_LT(e[k], 360.0f);
        }
        ASSERT_TRUE(SameRotation(EulerToQuat(e), q, 1e-6f)) << i;
        // Negative pitches are wrapped by 360, so [−90, 90] shows up as 0 to 90 or 270 to 360.
        ASSERT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << "pitch reads within [-90, 90]";
    }
}

TEST(MathRotation, LookRotation) {
    EXPECT_TRUE(Near(LookRotation(kRight) * kForward, kRight));
    EXPECT_TRUE(Near(LookRotation(kRight) * kUp, kUp));
    glm::vec3 f = glm::normalize(glm::vec3(1, -2, 3));
    // The length of the forward vector must not matter, so the unit direction is passed in four
    // times as long.
    glm::quat q = LookRotation(f * 4.0f);
    EXPECT_TRUE(Near(q * kForward, f));
    glm::vec3 up = q * kUp;
    EXPECT_NEAR(glm::dot(up, f), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(q * kRight, kUp), 0.0f, 1e-6f); // no roll: right stays level
    EXPECT_GT(up.y, 0.0f);
    // A custom up: looking forward with up = right rolls the object.
    EXPECT_TRUE(Near(LookRotation(kForward, kRight) * kUp, kRight));
    // Degenerate: zero forward, forward along up.
    EXPECT_TRUE(SameRotation(LookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0)));
    // With forward along up, the up vector no longer settles the roll, so only the direction is
    // checked.
    EXPECT_TRUE(Near(LookRotation(kUp) * kForward, kUp));
    EXPECT_TRUE(Near(LookRotation(-kUp * 2.0f) * kForward, -kUp));
    // The square of 1e-30 underflows to 0 in float, so dividing by the computed length would give
    // NaN or infinity.
    glm::quat nanSafe = LookRotation(glm::vec3(0, 1e-30f, 0));
    EXPECT_FALSE(std::isnan(nanSafe.w));
}

TEST(MathRotation, FromToRotationIsTheShortestArc) {
    EXPECT_TRUE(Near(FromToRotation(kUp, kRight) * kUp, kRight));
    EXPECT_TRUE(Near(FromToRotation(kUp, kRight) * kForward, kForward)); // the axis is unmoved
    glm::vec3 n = glm::normalize(glm::vec3(0.3f, 0.2f, -1));
    EXPECT_TRUE(Near(FromToRotation(-kForward, n) * -kForward, n));
    // The turn is exactly the angle between the two directions, so no extra twist about the target
    // is added.
    EXPECT_NEAR(AngleBetween(FromToRotation(kUp, n), glm::quat(1, 0, 0, 0)), AngleBetween(kUp, n), 1e-3f);
    // Opposite directions: half a turn, forward/back turns about up.
    EXPECT_TRUE(Near(FromToRotation(kForward, -kForward) * kForward, -kForward));
    EXPECT_TRUE(Near(FromToRotation(kForward, -kForward) * kUp, kUp));
    // Many axes give a half turn between opposite directions. Only where up lands is checked here,
    // while the forward/back case above also fixes the axis.
    EXPECT_TRUE(Near(FromToRotation(kUp, -kUp * 3.0f) * kUp, -kUp));
    EXPECT_TRUE(SameRotation(FromToRotation(glm::vec3(0), kUp), glm::quat(1, 0, 0, 0)));
    EXPECT_TRUE(SameRotation(FromToRotation(kUp, kUp * 2.0f), glm::quat(1, 0, 0, 0)));
}

TEST(MathRotation, OrthonormaliseAndProjectOnPlane) {
    glm::vec3 n(0, 2, 0), t(1, 5, 0);
    // Both vectors are changed in place. The normal keeps its direction and becomes (0, 1, 0); the
    // tangent loses its part along it, so (1, 5, 0) becomes (1, 0, 0).
    Orthonormalise(n, t);
    EXPECT_TRUE(Near(n, kUp));
    EXPECT_TRUE(Near(t, kRight));
    glm::vec3 n2(0, 0, 3), t2(0, 0, -1); // tangent along the normal
    // Nothing is left of this tangent once its part along the normal is removed, so another has to
    // be chosen. The checks ask only for unit length and a right angle, not for a particular
    // direction.
    Orthonormalise(n2, t2);
    EXPECT_NEAR(glm::length(t2), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(n2, t2), 0.0f, 1e-6f);

    // The normal is not unit, so its squared length must be divided out: 8 / 16 × 4 = 2 is taken
    // off y.
    EXPECT_TRUE(Near(ProjectOnPlane({1, 2, 3}, {0, 4, 0}), {1, 0, 3}));
    // A zero normal defines no plane, and the vector comes back unchanged.
    EXPECT_TRUE(Near(ProjectOnPlane({1, 2, 3}, glm::vec3(0)), {1, 2, 3}));
}

TEST(MathRotation, NormalizeOrIdentity) {
    EXPECT_TRUE(SameRotation(NormalizeOrIdentity(glm::quat(0, 0, 0, 0)), glm::quat(1, 0, 0, 0)));
    // A NaN component also falls back to identity, so it cannot spread into later products.
    EXPECT_TRUE(SameRotation(NormalizeOrIdentity(glm::quat(NAN, 0, 0, 0)), glm::quat(1, 0, 0, 0)));
    glm::quat q = NormalizeOrIdentity(glm::quat(0, 0, 3, 0)); // (0, y, 0, 0): a half turn about y
    EXPECT_FLOAT_EQ(q.y, 1.0f);
    EXPECT_TRUE(Near(q * kForward, -kForward));
    // QuatToEuler of a non-unit quaternion reads the normalised rotation.
    EXPECT_TRUE(Near(QuatToEuler(glm::quat(2, 0, 0, 0)), glm::vec3(0)));
    // A zero quaternion has no direction to normalise and reads as no rotation.
    EXPECT_TRUE(Near(QuatToEuler(glm::quat(0, 0, 0, 0)), glm::vec3(0)));
}

} // namespace
} // namespace dz
