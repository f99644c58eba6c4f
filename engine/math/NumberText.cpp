#include "engine/math/NumberText.h"

#include <charconv>
#include <cmath>

namespace dz {
namespace {

template <typename T> std::string ToChars(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, res.ptr);
}

// Shortest text that reads back the same. Plain decimals for everyday magnitudes (a score of
// 10000000 must not show as "1e+07", which is what the shortest form alone would pick);
// exponent form only for the very large and very small.
template <typename T> std::string Shortest(T v) {
    T mag = v < 0 ? -v : v;
    char buf[64];
    std::to_chars_result res;
    if (mag == 0 || (mag >= T(1e-5) && mag < T(1e15))) {
        res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed);
    } else {
        res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
    }
    return std::string(buf, res.ptr);
}

template <typename T> std::string RealForJson(T v) {
    if (!std::isfinite(v)) {
        return "null";
    }
    std::string s = Shortest(v);
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s;
}

template <typename T> std::string RealForDisplay(T v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-Infinity" : "Infinity";
    }
    if (v == 0) {
        return "0"; // also for -0: a player never needs to see the sign of zero
    }
    return Shortest(v);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string FormatReal(double v) {
    return RealForJson(v);
}
std::string FormatReal(float v) {
    return RealForJson(v);
}
std::string FormatNumberForDisplay(double v) {
    return RealForDisplay(v);
}
std::string FormatNumberForDisplay(float v) {
    return RealForDisplay(v);
}

std::string FormatInteger(std::int64_t v) {
    return ToChars(v);
}

std::optional<double> ParseReal(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double v = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

} // namespace dz
