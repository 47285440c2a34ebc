// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/recurrence.h"
#include "test_support.h"
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using text::FormatNumber;
using text::ParseNumber;
using text_test::Q;
using text_test::U8;

namespace {

// What a tick does with a field: read, store as a double, write.
double ReadField(const QString& text)
{
    return model::StoreDouble(ParseNumber(text, u','));
}

// Texts the window writes are read back to a double that writes the same text.
TEST(RoundTrip, WrittenTextsSurviveReadAndWrite)
{
    const char* rows[] = {
        "0,1",
        "-2,5",
        "154,742929920948",
        "123456789012345",
        "999999999999999",
        "0,0001",
        "0,000123456789012345",
        "1,23456789012345E-5",
        "1E15",
        "9,99999999999999E307",
        "1E-300",
        "2,2250738585072E-308",
        "4,94065645841247E-324",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(U8(FormatNumber(ReadField(Q(text)), u',')), text);
    }

    // Any double: its text is a fixed point of reading and writing. (The
    // largest doubles write 1,79769313486232E308, which lies beyond them;
    // see LargestDoubleDoesNotComeBack.)
    std::mt19937_64 random(99);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value) || std::fabs(value) > 1.797693134862315e308)
            continue;
        const QString text = FormatNumber(value, u',');
        SCOPED_TRACE(U8(text));
        const double back = ReadField(text);
        EXPECT_EQ(FormatNumber(back, u','), text);
        // 15 digits are within half a unit of the 15th digit of the value.
        if (std::fabs(value) > 1e-290) {
            EXPECT_LE(std::fabs(back - value), std::fabs(value) * 5e-15);
        }
    }
}

// A value of 15 significant digits or fewer comes back exactly; more digits
// are lost: 1/3 comes back as the value of its 15-digit text.
TEST(RoundTrip, FifteenDigitsComeBackExactly)
{
    std::mt19937_64 random(5);
    std::uniform_int_distribution<std::int64_t> digits(1, 999999999999999);
    std::uniform_int_distribution<int> scale(-300, 290);
    for (int i = 0; i < 20000; ++i) {
        const std::string decimal
            = std::to_string(digits(random)) + "e" + std::to_string(scale(random));
        double value = 0;
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
        SCOPED_TRACE(decimal);
        const QString text = FormatNumber(value, u',');
        const double back = ReadField(text);
        if (back == value)
            continue;
        // The one way to miss: the text reads to the extended value halfway
        // between two doubles, and the store then goes to the even one.
        EXPECT_EQ(back, std::nextafter(value, back)) << std::hexfloat << value;
        EXPECT_EQ(ParseNumber(text, u','), (static_cast<long double>(value) + back) / 2);
    }

    const double third = 1.0 / 3.0;
    const double back = ReadField(FormatNumber(third, u','));
    EXPECT_NE(back, third);
    EXPECT_EQ(back, 0.333333333333333);
}

// Rounded to 15 digits, the largest double writes a text above itself, and
// reading that text overflows when it is stored.
TEST(RoundTrip, LargestDoubleDoesNotComeBack)
{
    const QString text = FormatNumber(std::numeric_limits<double>::max(), u',');
    EXPECT_EQ(U8(text), "1,79769313486232E308");
    EXPECT_THROW(ReadField(text), model::ModelError);
}

}  // namespace
