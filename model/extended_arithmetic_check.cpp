// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/extended_arithmetic_check.h"

#include <cstdio>

namespace model {

namespace {

// x87 control word fields.
constexpr unsigned PrecisionMask = 0x0300;  // 00 24-bit, 10 53-bit, 11 64-bit
constexpr unsigned Precision64 = 0x0300;
constexpr unsigned RoundingMask = 0x0c00;  // 00 nearest, 01 down, 10 up, 11 toward zero
constexpr unsigned ErrorMasks = 0x000d;    // invalid (0x01), zero divide (0x04), overflow (0x08)

// What each value of the precision and rounding fields means.
const char* const PrecisionNames[]
    = {"24-bit precision", "an undefined precision", "53-bit precision", "64-bit precision"};
const char* const RoundingNames[]
    = {"rounding to nearest", "rounding down", "rounding up", "rounding toward zero"};

}  // namespace

std::string CheckExtendedArithmetic()
{
    unsigned short cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    std::string wrong;
    auto add = [&wrong](const char* what) {
        if (!wrong.empty())
            wrong += ", ";
        wrong += what;
    };
    if ((cw & PrecisionMask) != Precision64)
        add(PrecisionNames[(cw & PrecisionMask) >> 8]);
    if ((cw & RoundingMask) != 0)
        add(RoundingNames[(cw & RoundingMask) >> 10]);
    if ((cw & ErrorMasks) != ErrorMasks)
        add("unmasked exceptions");
    if (wrong.empty())
        return {};
    char word[8];
    std::snprintf(word, sizeof word, "0x%04x", static_cast<unsigned>(cw));
    return "The floating-point unit is set to " + wrong + " (x87 control word " + word
        + "); the model needs 64-bit precision, rounding to nearest and masked exceptions.";
}

}  // namespace model
