/*
 * Checks number formatting and parsing in two styles. FormatReal writes JSON text that reads back
 * to the same value and still looks like a real, while FormatNumberForDisplay writes the shorter
 * form for people. ParseReal closes the round trip and returns an empty optional for text it
 * refuses.
 */
#include "engine/math/NumberText.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(MathNumberText, JsonRealsReadBackAndLookReal) {
    EXPECT_EQ(FormatReal(1.0), "1.0");
    EXPECT_EQ(FormatReal(0.5), "0.5");
    EXPECT_EQ(FormatReal(-0.0), "-0.0");
    EXPECT_EQ(FormatReal(0.1), "0.1");
    // A float is written with the digits it needs as a float; widened to double first, it would
    // show as 0.10000000149011612.
    EXPECT_EQ(FormatReal(0.1f), "0.1");
    EXPECT_EQ(FormatReal(1e20), "1e+20");
    EXPECT_EQ(FormatReal(123456.0f), "123456.0");
    EXPECT_EQ(FormatReal(1e7), "10000000.0");
    EXPECT_EQ(FormatReal(1e-7), "1e-07");
    EXPECT_EQ(FormatReal(0.00001), "0.00001");
    // JSON has no NaN or infinity, so both become null.
    EXPECT_EQ(FormatReal(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(FormatReal(std::numeric_limits<float>::infinity()), "null");
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, -2.5e-300, 5e-324, 123456789.125, 1e15, 9.99e14,
                     1e-5, 9.9e-6, 1.7976931348623157e308}) {
        EXPECT_EQ(ParseReal(FormatReal(v)), v);
    }
    for (float v : {1.0f / 3.0f, 16.0f / 9.0f, -0.6f, 3.4e38f, 16777216.0f, 1e-5f, 1.2e-38f}) {
        // The text is parsed as a double, and narrowing that must give back the original float
        // exactly.
        EXPECT_EQ(static_cast<float>(*ParseReal(FormatReal(v))), v);
    }
}

TEST(MathNumberText, DisplayHasNoTrailingZeroAndIgnoresLocale) {
    // A comma-decimal locale must not change anything (when the machine has one).
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(FormatNumberForDisplay(0.5), "0.5");
    EXPECT_EQ(FormatNumberForDisplay(12.0), "12");
    EXPECT_EQ(FormatNumberForDisplay(-3.0f), "-3");
    EXPECT_EQ(FormatNumberForDisplay(0.1f), "0.1");
    // Unlike FormatReal, the display form drops the sign of a negative zero.
    EXPECT_EQ(FormatNumberForDisplay(-0.0), "0");
    EXPECT_EQ(FormatNumberForDisplay(1e20), "1e+20");
    EXPECT_EQ(FormatNumberForDisplay(10000000.0f), "10000000");
    EXPECT_EQ(FormatNumberForDisplay(0.0001), "0.0001");
    EXPECT_EQ(FormatNumberForDisplay(1234.5f), "1234.5");
    EXPECT_EQ(FormatNumberForDisplay(std::nan("")), "NaN");
    EXPECT_EQ(FormatNumberForDisplay(-INFINITY), "-Infinity");
    EXPECT_EQ(FormatInteger(-1500), "-1500");
    EXPECT_EQ(ParseReal("2,5"), std::nullopt);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(MathNumberText, ParseReal) {
    EXPECT_EQ(ParseReal("12"), 12.0);
    EXPECT_EQ(ParseReal(" -0.5 "), -0.5);
    EXPECT_EQ(ParseReal("+3"), 3.0);
    EXPECT_EQ(ParseReal("1e3"), 1000.0);
    // Spaces around a number are accepted, but not leftover characters, a second sign, or a value
    // such as 1e999 that overflows a double.
    for (const char* bad : {"", " ", "abc", "1.5x", "+-1", "--1", "nan", "inf", "1e999", "0x10"}) {
        EXPECT_EQ(ParseReal(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace dz
