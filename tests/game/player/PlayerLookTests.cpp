#include "game/player/MouseLook.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// One turn is taken off beyond ±360, then the limits clamp.
TEST(ClampAngle, Table) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {-400.0f, -360.0f, 360.0f, -40.0f},  // -400 + 360
        {370.0f, -90.0f, 85.0f, 10.0f},      // 370 - 360, inside the pitch limits
        {100.0f, -90.0f, 85.0f, 85.0f},      // clamped to the upper limit
        {-100.0f, -90.0f, 85.0f, -90.0f},    // clamped to the lower limit
        {360.0f, -360.0f, 360.0f, 360.0f},   // exactly one turn stays
        {-720.0f, -360.0f, 360.0f, -360.0f}, // only one turn is taken off
        {45.0f, -20.0f, 40.0f, 40.0f},       // the prone pair
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MouseLookNew::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(JSmouseLookNew::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    }
}

TEST(ScreenLock, AlwaysReadsLocked) {
    ScreenLock::SetLockCursor(false);
    EXPECT_TRUE(ScreenLock::lockCursor());
}

} // namespace
} // namespace dz
