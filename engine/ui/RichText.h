#pragma once
// The inline markup of interface texts: <size=N>, <color=NAME|#RRGGBB|#RRGGBBAA>, <b>, <i> and
// their closing tags. A tag that is malformed, unknown or closes nothing is kept as plain text,
// so a stray '<' in a console line shows as typed.

#include "engine/core/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct RichStyle {
    float size = 14.0f;
    Color colour;
    bool bold = false;
    bool italic = false;
    bool operator==(const RichStyle&) const = default;
};

struct RichRun {
    std::string text; // may hold '\n'
    RichStyle style;
};

// Splits text into runs of one style, starting from `base`. With `markup` false the whole text
// is one run.
std::vector<RichRun> ParseRichText(std::string_view text, const RichStyle& base, bool markup = true);

// Named colours of the markup (red, green, yellow, cyan, white, black, …) and "#RRGGBB[AA]".
std::optional<Color> ParseMarkupColour(std::string_view value);

} // namespace dz
