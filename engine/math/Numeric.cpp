/*
 * Stateless scalar helpers: the int conversions share one saturating cast, and PingPong builds on
 * Repeat, which builds on Clamp.
 */
#include "engine/math/Numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace dz {
namespace {

int ToIntSaturated(double whole) {
    if (std::isnan(whole)) {
        return 0;
    }
    // Casting an out-of-range double to int is undefined, so both ends are caught before the cast.
    if (whole >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (whole <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(whole);
}

} // namespace

int RoundHalfEven(double v) {
    if (!std::isfinite(v)) {
        return ToIntSaturated(v);
    }
    double lower = std::floor(v);
    double frac = v - lower;
    double r = lower;
    if (frac > 0.5) {
        r = lower + 1.0;
    } else if (frac == 0.5) {
        // -2.5 has lower -3, which is odd, so it goes up to -2; 2.5 has lower 2 and stays there.
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    return ToIntSaturated(r);
}

int TruncateToInt(double v) {
    return ToIntSaturated(std::trunc(v));
}

// NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

float InverseLerp(float a, float b, float v) {
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((v - a) / (b - a));
}

float Repeat(float t, float length) {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    // -30 with length 360 floors to -1 turn and gives 330.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // With length 3, t = 4 lies 1 past the peak and gives 2.
    return length - std::fabs(t - length);
}

bool Approximately(float a, float b) {
    float scale = std::max(std::fabs(a), std::fabs(b));
    // The comparison is strict, so without the absolute floor 0 would not equal 0.
    return std::fabs(b - a) < std::max(1e-6f * scale, 1e-44f);
}

float Sign(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

} // namespace dz
