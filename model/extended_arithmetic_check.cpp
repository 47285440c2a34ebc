// SPDX-License-Identifier: GPL-3.0-or-later
#include "extended_arithmetic_check.h"

#include <cstdio>

namespace model {

namespace {

// x87 control word fields.
constexpr unsigned PrecisionMask = 0x0300;  // 00 24-bit, 10 53-bit, 11 64-bit
constexpr unsigned Precision64 = 0x0300;
constexpr unsigned RoundingMask = 0x0c00;  // 00 nearest, 01 down, 10 up, 11 toward zero
constexpr unsigned ErrorMasks = 0x000d;    // invalid (0x01), zero divide (0x04), overflow (0x08)

const char* PrecisionName(unsigned cw)
{
    switch (cw & PrecisionMask) {
    case 0x0000:
        return "24-bit precision";
    case 0x0200:
        return "53-bit precision";
    default:
        return "an undefined precision";
    }
}

const char* RoundingName(unsigned cw)
{
    switch (cw & RoundingMask) {
    case 0x0400:
        return "rounding down";
    case 0x0800:
        return "rounding up";
    default:
        return "rounding toward zero";
    }
}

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
        add(PrecisionName(cw));
    if ((cw & RoundingMask) != 0)
        add(RoundingName(cw));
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
