/*
 * Splits marked-up text into runs that each have one style. ParseRichText scans from left to right
 * with a stack of styles whose top applies to the text being gathered: an accepted opening tag
 * pushes a changed copy, and its closer pops it. Size and colour values go through ParseSize and
 * ParseMarkupColour, which report bad input instead of choosing a default. A tag that is unknown,
 * badly valued or closed out of order stays in the output as plain text.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace dz {
namespace {

struct NamedColour {
    const char* name;
    uint32_t rgb;
};

// The names texts use, with the values players know from other games' rich text.
constexpr NamedColour kColours[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Removes one matching pair of quotes. A lone or mismatched quote stays in place and makes the
// size or colour parse fail.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool ParseSize(std::string_view v, float& out) {
    v = Unquote(v);
    float f = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), f);
    // The whole value has to be a number: 12px fails because parsing stops at the p. from_chars
    // also accepts inf and nan, hence the finite test. On failure out keeps its value.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(f) || f <= 0)
        return false;
    out = f;
    return true;
}

} // namespace

std::optional<Color> ParseMarkupColour(std::string_view v) {
    v = Unquote(v);
    if (!v.empty() && v.front() == '#') {
        std::string_view hex = v.substr(1);
        // Six digits leave alpha at 1, eight give it as the last pair: #ff800080 becomes red 1,
        // green 128/255, blue 0 and alpha 128/255.
        if (hex.size() != 6 && hex.size() != 8)
            return std::nullopt;
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    for (const NamedColour& n : kColours) {
        std::string_view name(n.name);
        if (name.size() != v.size())
            continue;
        bool same = true;
        // Only the input is lowered, so names in kColours must be written in lower case to match.
        for (size_t i = 0; i < v.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(v[i])) == name[i];
        if (same)
            return Color{((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f,
                         (n.rgb & 0xff) / 255.0f, 1.0f};
    }
    return std::nullopt;
}

std::vector<RichRun> ParseRichText(std::string_view text, const RichStyle& base, bool markup) {
    std::vector<RichRun> runs;
    // The base style stays at the bottom. Styles and open tags are pushed and popped together, so
    // stack is one longer than open and stack.back() is valid throughout.
    std::vector<RichStyle> stack{base};
    // What each open tag was, to match closers: 's' size, 'c' colour, 'b' bold, 'i' italic.
    std::vector<char> open;
    std::string pending;
    // Pending text takes the style on top of the stack, so this must run before the stack changes.
    // Neighbours with equal style are joined: an empty bold pair in the middle of a word still
    // yields one run.
    auto flush = [&] {
        if (pending.empty())
            return;
        if (!runs.empty() && runs.back().style == stack.back())
            runs.back().text += pending;
        else
            runs.push_back({pending, stack.back()});
        pending.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (!markup || text[i] != '<') {
            pending.push_back(text[i++]);
            continue;
        }
        size_t close = text.find('>', i);
        if (close == std::string_view::npos) {
            pending.push_back(text[i++]);
            continue;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool closing = !tag.empty() && tag.front() == '/';
        if (closing)
            tag.remove_prefix(1);
        std::string_view name = tag.substr(0, tag.find('='));
        std::string_view value = name.size() < tag.size() ? tag.substr(name.size() + 1) : std::string_view();
        char kind = name == "size"                        ? 's'
                    : name == "color" || name == "colour" ? 'c'
                    : name == "b"                         ? 'b'
                    : name == "i"                         ? 'i'
                                                          : 0;
        bool ok = kind != 0;
        // Works on a copy, so a rejected tag leaves the current style untouched.
        RichStyle next = stack.back();
        if (ok && closing) {
            // A closer has to match the innermost open tag and carry no value: after b and then i,
            // a closing b is plain text until i has been closed.
            ok = value.empty() && !open.empty() && open.back() == kind;
        } else if (ok) {
            if (kind == 's')
                ok = ParseSize(value, next.size);
            else if (kind == 'c') {
                auto c = ParseMarkupColour(value);
                ok = c.has_value();
                if (ok)
                    next.colour = *c;
            } else {
                ok = value.empty();
                (kind == 'b' ? next.bold : next.italic) = true;
            }
        }
        if (!ok) {
            // Only the opening bracket becomes text and the scan moves on by one character, so a
            // real tag inside the rejected stretch is still found, as when a lone less-than sign
            // comes before a bold tag.
            pending.push_back(text[i++]);
            continue;
        }
        flush();
        if (closing) {
            stack.pop_back();
            open.pop_back();
        } else {
            stack.push_back(next);
            open.push_back(kind);
        }
        i = close + 1;
    }
    // Tags left open are no error; their style runs to the end of the text.
    flush();
    return runs;
}

} // namespace dz
