// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using text::ParseInteger;
using text_test::ExpectConversionError;
using text_test::IntegerMessage;
using text_test::Q;

namespace {

// A hexadecimal text is taken as a 32-bit pattern and the minus is applied afterwards: $FFFFFFFF
// is -1, so -$FFFFFFFF is 1, while negating $80000000 would need 2147483648 and wraps back to
// INT32_MIN. Decimal texts get no such wrap: 2147483648 is refused in the test below, though
// $80000000 is accepted here.
TEST(ParseInteger, ReadsDecimalAndHexadecimal)
{
    const struct
    {
        const char* text;
        std::int32_t value;
        // Shown only when the row fails, to say which rule broke.
        const char* guards;
    } rows[] = {
        {"007", 7, "leading zeros are free"},
        {"   7", 7, "leading spaces"},
        {"+5", 5, "plus sign"},
        {"-0", 0, "minus zero"},
        {"2147483647", 2147483647, "largest"},
        {"-2147483648", INT32_MIN, "smallest, only with the minus"},
        {"00000000000000000000000012", 12, "many leading zeros"},
        {"$10", 16, "dollar prefix"},
        {"-$10", -16, "minus before the prefix"},
        {"+$10", 16, "plus before the prefix"},
        {"x1F", 31, "x prefix"},
        {"X1f", 31, "X prefix, lower-case digits"},
        {"0x10", 16, "0x prefix"},
        {"0XaB", 171, "0X prefix"},
        {" -0x10", -16, "spaces, minus and 0x"},
        {"$7FFFFFFF", 2147483647, "largest pattern read positive"},
        {"$80000000", INT32_MIN, "top bit set reads negative"},
        {"$FFFFFFFF", -1, "eight Fs"},
        {"$0000000000FFFFFFFF", -1, "leading zeros do not count among the eight"},
        {"-$FFFFFFFF", 1, "the pattern negated"},
        {"-$80000000", INT32_MIN, "negating the top bit wraps round"},
        {"$0", 0, "hexadecimal zero"},
    };
    for (const auto& row : rows) {
        // Both traces last until the end of the iteration, and EXPECT_EQ does not stop the test,
        // so one run reports every failing row with its rule and its text.
        SCOPED_TRACE(row.guards);
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseInteger(Q(row.text)), row.value);
    }
}

// Each fails with the integer message naming the whole text.
TEST(ParseInteger, RejectsMalformedText)
{
    // Several rows sit just past an accepted one above: leading spaces pass but a leading tab does
    // not, -2147483648 passes but -2147483649 does not, and eight significant hexadecimal digits
    // pass where nine fail, even with the value $100000000.
    const char* rows[] = {
        "",           " ",           "-",
        "+",          "- 1",         "--1",
        "+-1",  // no digits
        "7 ",         "7\t",         "\t7",
        "1.0",        "1,0",         "1e3",
        "1 000",                                              // nothing may follow
        "2147483648", "-2147483649", "99999999999999999999",  // beyond 32 bits
        "$",          "x",           "0x",
        "$ 1",        "$-1",         "0x-1",
        "$G",         "0x1G",         // bad hexadecimal
        "$100000000", "-$123456789",  // nine significant digits
        "00x10",      "0$10",        "$$1",
        "$0x1",                  // prefixes in the wrong place
        "\uFF11",     "\u0661",  // other scripts' digits
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        // The lambda delays the call so that the error arises inside the helper, not while its
        // arguments are being evaluated.
        ExpectConversionError([&] { ParseInteger(Q(text)); }, IntegerMessage(text));
    }
}

}  // namespace
