#pragma once
// Numbers as text, the same in every locale ("." decimal point; std::to_chars ignores locale).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz {

// For JSON: the shortest text that reads back as the same value at this precision, always with
// a fraction or an exponent so it reads as a real ("1.0", "0.5", "-0.0", "10000000.0", "1e+20",
// "1.5e-07"). Plain decimals from 1e-5 up to 1e15, exponent form outside.
// JSON has no infinities or NaN: a non-finite value is written as `null`.
std::string FormatReal(double v);
std::string FormatReal(float v);

// For the screen: the shortest text that reads back the same, with no ".0" on whole values
// ("0.5", "12", "-3", "10000000", "1e+20"; plain decimals from 1e-5 up to 1e15). Non-finite values read
// "NaN", "Infinity", "-Infinity". Pass floats as floats: 0.1f shows "0.1", not its double expansion.
std::string FormatNumberForDisplay(double v);
std::string FormatNumberForDisplay(float v);

// Whole numbers in plain decimal.
std::string FormatInteger(std::int64_t v);

// Reads a decimal number ("12", "-0.5", "+3", "1e3", surrounding spaces allowed). Anything else,
// including trailing text, gives nothing.
std::optional<double> ParseReal(std::string_view text);

} // namespace dz
