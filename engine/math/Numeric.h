#pragma once
// Scalar helpers: rounding, clamping, wrapping and comparison of game numbers.

namespace dz {

// Nearest integer, halves to even (2.5 → 2, 3.5 → 4, -2.5 → -2). NaN gives 0; values beyond
// the int range give its nearest end.
int RoundHalfEven(double v);

// Integer part toward zero (-2.9 → -2). NaN gives 0; values beyond the int range give its end.
int TruncateToInt(double v);

float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);

// Where v lies between a (0) and b (1), limited to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float v);

// t wrapped into [0, length).
float Repeat(float t, float length);

// t bounced back and forth between 0 and length.
float PingPong(float t, float length);

// Equal up to float rounding: |a - b| below a millionth of the larger magnitude (and a tiny
// absolute floor for values near zero).
bool Approximately(float a, float b);

// -1 for negative values, +1 otherwise (including 0).
float Sign(float v);

} // namespace dz
