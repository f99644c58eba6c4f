/*
 * Both helpers return an AssertionResult, so a failing EXPECT_TRUE prints the values instead of
 * just "false".
 */
#pragma once
// Comparisons of vectors and rotations for the maths tests.

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace dz::test {

// The tolerance applies to each component separately. A NaN fails, because its comparisons are
// false.
inline ::testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected, float tol = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

// The same rotation: q and -q are equal rotations.
inline ::testing::AssertionResult SameRotation(glm::quat a, glm::quat b, float tol = 1e-5f) {
    // For unit quaternions this is the cosine of half the angle between them, so the default
    // tolerance of 1e-5 lets about half a degree through.
    float d = std::fabs(glm::dot(a, b));
    if (d >= 1.0f - tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rotations differ: (" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.w
           << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace dz::test
