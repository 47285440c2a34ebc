// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up check against real x87 control words: each row loads the word
// into the unit, runs the check and restores the word.
#include "model/extended_arithmetic_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The check's message with the unit set to cw. Pending flags are cleared
// first, so that an unmasked exception cannot fire; nothing between the two
// loads uses the floating-point unit.
std::string CheckWith(unsigned short cw)
{
    unsigned short saved;
    asm volatile("fnstcw %0" : "=m"(saved));
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(cw));
    std::string message = model::CheckExtendedArithmetic();
    asm volatile("fldcw %0" : : "m"(saved));
    return message;
}

TEST(CheckExtendedArithmetic, AcceptsThisProcessAsItStarted)
{
    EXPECT_EQ(model::CheckExtendedArithmetic(), "");
}

TEST(CheckExtendedArithmetic, NamesWhatIsWrongInTheControlWord)
{
    const struct
    {
        const char* what;
        unsigned short cw;
        const char* wrong;  // what the message names; "" for no message
    } rows[] = {
        {"Linux's default", 0x037f, ""},
        {"the infinity bit is not the check's business", 0x137f, ""},
        {"53-bit precision, as some libraries set", 0x027f, "53-bit precision"},
        {"24-bit precision", 0x007f, "24-bit precision"},
        {"rounding down", 0x077f, "rounding down"},
        {"rounding up", 0x0b7f, "rounding up"},
        {"rounding toward zero", 0x0f7f, "rounding toward zero"},
        {"invalid operation unmasked: the first error would crash", 0x037e, "unmasked exceptions"},
        {"two faults at once", 0x0673, "53-bit precision, rounding down, unmasked exceptions"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string message = CheckWith(row.cw);
        if (*row.wrong == '\0') {
            EXPECT_EQ(message, "");
            continue;
        }
        char word[8];
        std::snprintf(word, sizeof word, "0x%04x", static_cast<unsigned>(row.cw));
        EXPECT_EQ(message,
                  std::string("The floating-point unit is set to ") + row.wrong
                      + " (x87 control word " + word
                      + "); the model needs 64-bit precision, rounding to nearest and masked "
                        "exceptions.");
    }
}

}  // namespace
