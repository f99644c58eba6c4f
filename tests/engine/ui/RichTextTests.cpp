/*
 * Checks the rich text parser by turning its runs into short strings and comparing them with a
 * table of inputs, then checks colour parsing on its own.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Writes each run as [text|size], adding |b for bold and |r,g,b for a colour other than the
// default. Alpha is not shown.
std::string Describe(const std::vector<RichRun>& runs) {
    std::string out;
    for (const RichRun& r : runs) {
        out += "[" + r.text + "|" + std::to_string(static_cast<int>(r.style.size));
        if (r.style.bold)
            out += "|b";
        // Adding 0.5 rounds to the nearest whole number, so a channel that lands just below 77
        // after the division by 255 still prints as 77.
        if (!(r.style.colour == Color{}))
            out += "|" + std::to_string(static_cast<int>(r.style.colour.r * 255 + 0.5f)) + "," +
                   std::to_string(static_cast<int>(r.style.colour.g * 255 + 0.5f)) + "," +
                   std::to_string(static_cast<int>(r.style.colour.b * 255 + 0.5f));
        out += "]";
    }
    return out;
}

TEST(RichText, MarkupSplitsTextIntoStyledRuns) {
    struct Case {
        const char* text;
        const char* runs;
    };
    // Nested tags combine into one run: the "2" inside size 30 and #FFF24D gives 30 and
    // 255,242,77. A stray closing tag becomes text in the style around it, so "x</size>" stays
    // bold.
    const Case cases[] = {
        {"plain", "[plain|14]"},
        {"<size=8>30</size>/90", "[30|8][/90|14]"},
        {"<size=30><color=#FFF24D>2</color></size>", "[2|30|255,242,77]"},
        {"<color=green>Ok</color><color=yellow>!</color> <color=cyan>x</color>\n",
         "[Ok|14|0,128,0][!|14|255,255,0][ |14][x|14|0,255,255][\n|14]"},
        {"<b>Bold</b> and <b><size=20>big</size></b>", "[Bold|14|b][ and |14][big|20|b]"},
        {"<color=RED>r</color>", "[r|14|255,0,0]"},
        {"<color=\"#00ff00\">g</color>", "[g|14|0,255,0]"},
        // Malformed, unknown or unmatched tags stay as typed.
        {"a < b", "[a < b|14]"},
        {"<size=big>x</size>", "[<size=big>x</size>|14]"},
        {"<color=#12345>x", "[<color=#12345>x|14]"},
        {"<u>x</u>", "[<u>x</u>|14]"},
        {"x</b>", "[x</b>|14]"},
        {"<b>x</size></b>", "[x</size>|14|b]"},
        {"<b>unclosed", "[unclosed|14|b]"},
        {"<size=0>x", "[<size=0>x|14]"},
    };
    // The default style has size 14, which is why untagged text shows |14.
    RichStyle base;
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseRichText(c.text, base)), c.runs) << c.text;
    // With false as the last argument, tags are kept as plain text.
    EXPECT_EQ(Describe(ParseRichText("<b>x</b>", base, false)), "[<b>x</b>|14]");
}

TEST(RichText, ColoursByNameAndHex) {
    auto c = ParseMarkupColour("#FF000080");
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->r, 1.0f);
    // The last two hex digits are alpha: 80 is 128 of 255.
    EXPECT_NEAR(c->a, 128 / 255.0f, 1e-6f);
    EXPECT_TRUE(ParseMarkupColour("white"));
    EXPECT_FALSE(ParseMarkupColour("#GG0000"));
    EXPECT_FALSE(ParseMarkupColour("ultraviolet"));
    EXPECT_FALSE(ParseMarkupColour(""));
}

} // namespace
} // namespace dz
