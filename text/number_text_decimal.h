// SPDX-License-Identifier: GPL-3.0-or-later
// The exact arithmetic behind the number texts: decimal digits to an extended
// value, and a double to its 15 displayed digits. No characters or separators
// here; number_text.cpp reads and writes the texts around these values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace text::detail {

// A decimal number read from a text: the magnitude is the integer of the
// digits in head ('0'..'9', no leading zero) times 10^exponent10, plus less
// than one unit of head's last digit when sticky (nonzero digits beyond head
// were dropped). An empty head is zero. Example: "-0,0125E3" is
// {negative, "125", -1, false}.
struct DecimalDigits
{
    bool negative = false;
    std::string head;
    std::int64_t exponent10 = 0;
    bool sticky = false;
};

// The most significant digits worth keeping: more than any halfway point
// between two neighbouring extended values has (about 11 515, reached near the
// smallest denormals), so the digits beyond can only break ties, which a
// sticky digit does.
inline constexpr std::size_t MaxSignificantDigits = 11600;

// The extended value nearest to the number (ties to even), or nullopt when it
// lies beyond the extended range. A number too small becomes zero, keeping
// its sign. Exact for up to 19 digits scaled by at most 10^27 either way,
// which is the digit-by-digit rule where that rule is exact; correctly rounded
// everywhere else too.
std::optional<long double> ToExtended(const DecimalDigits& number);

// A double's magnitude rounded to 15 significant digits in two steps from its
// exact value: to 18 digits with ties to even, then half up at the 16th.
// digits has no trailing zeros (empty for zero), and the magnitude is
// 0.(digits) × 10^exponent. Example: 0.1 -> {"1", 0}; 1e15 -> {"1", 16}.
struct Rounded15
{
    std::string digits;
    int exponent = 0;
};
Rounded15 RoundTo15Digits(double magnitude);

}  // namespace text::detail
