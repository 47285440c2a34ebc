// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/recurrence.h"
#include "test_support.h"
#include "tests/support/mpfr_extended.h"
#include "text/number_text.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using text::ParseNumber;
using text_test::ExpectConversionError;
using text_test::FloatMessage;
using text_test::Q;

namespace {

// Exact decimal digits of m × 2^e (m small), as MPFR writes them: the
// digits and the exponent with value = 0.digits × 10^exponent.
std::string ExactDecimalText(long m, long e, mpfr_exp_t& exponent)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_si(x, m, MPFR_RNDN);
    mpfr_mul_2si(x, x, e, MPFR_RNDN);
    char* s = mpfr_get_str(nullptr, &exponent, 10, 20000, x, MPFR_RNDN);
    std::string digits(s);
    mpfr_free_str(s);
    mpfr_clear(x);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

void ExpectSame(long double got, long double want)
{
    EXPECT_EQ(got, want) << std::hexfloat << got << " vs " << want;
    EXPECT_EQ(std::signbit(got), std::signbit(want));
}

struct ReadRow
{
    const char* text;  // with ',' as the separator
    long double value;
    const char* guards;
};

// The compiler's own reading of the literals is the reference here.
TEST(ParseNumber, ReadsTheGrammar)
{
    const ReadRow rows[] = {
        {" 12,5 ", 12.5L, "spaces before and after"},
        {"2,5e+3", 2500.0L, "lower-case exponent with sign"},
        {",", 0.0L, "a lone separator is zero"},
        {"5,", 5.0L, "separator with no digits after"},
        {",5", 0.5L, "separator with no digits before"},
        {"-,5", -0.5L, "sign then separator"},
        {"+7", 7.0L, "plus sign"},
        {"1E", 1.0L, "exponent letter alone means 10^0"},
        {"1e+", 1.0L, "exponent sign without digits"},
        {"1E-", 1.0L, "exponent minus without digits"},
        {",E5", 0.0L, "zero mantissa with exponent"},
        {"0,1", 0.1L, "nearest extended to 0.1, not the double"},
        {"-3,25E-2", -0.0325L, "negative power"},
        {"00000,00001e5", 1.0L, "leading zeros before and after the separator"},
        {"1E0000000000000000000002", 100.0L, "exponent zeros taken while below 500"},
        {"1E499", 1e499L, "largest exponent of three digits"},
        {"1E500", 1e500L, "500 itself is read"},
        {"2E4931", 2e4931L, "exponent digits go on after 493 since 493 < 500"},
        {"123456789012345678,9", 123456789012345678.9L, "19 digits, exact path"},
        {"9999999999999999999", 9999999999999999999.0L, "largest 19-digit integer"},
        {"18446744073709551615", 18446744073709551615.0L, "20 digits round to 2^64"},
        {"1e27", 1e27L, "largest exact power of ten"},
        {"1,5e-27", 1.5e-27L, "smallest exact power of ten"},
        {"1e28", 1e28L, "first inexact power of ten"},
        {"1,2345678901234567890123e-30", 1.2345678901234567890123e-30L, "many digits, small"},
        {"1E-400", 1e-400L, "below the double range, inside the extended one"},
        {"3E-4950", 3e-4950L, "extended denormal"},
        {"1,18973149535723176502E4932", LDBL_MAX, "largest extended"},
        {"-0", -0.0L, "minus zero keeps its sign"},
        {"-,", -0.0L, "minus lone separator"},
        {"-1E-4999", -0.0L, "too small becomes zero with its sign"},
        {"0E4999", 0.0L, "zero with a huge exponent"},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.guards);
        SCOPED_TRACE(row.text);
        ExpectSame(ParseNumber(Q(row.text), u','), row.value);
    }
}

// Each fails with the floating-point message naming the whole text.
TEST(ParseNumber, RejectsMalformedText)
{
    const char* rows[] = {
        "",       " ",       "   ",     "-",          "+",    "E5",    "e",
        "-E1",                                         // no digit and no separator
        ",,",     "1,2,3",   "1,5,",                   // a second separator
        "0.1",    "1.000",   "1 000",   "1\u00A0000",  // point and thousands separators
        "--1",    "+-1",     "- 1",     "1 E5",       "1E 5", "1E+-5",  // signs and spaces inside
        "1E5,",   "1E2E3",   "1e1,5",                                   // after the exponent
        "\t1",    "1\t",     "1\n",                                     // only the space is a blank
        "INF",    "inf",     "NAN",     "-Infinity",  "0x10", "1f",    "1L",
        "1E5000", "1E-5000", "1E50000", "1E0005000",  // a digit met at 500 or more
        "\u0661", "\uFF11",                           // other scripts' digits
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        ExpectConversionError([&] { ParseNumber(Q(text), u','); }, FloatMessage(text));
    }
}

TEST(ParseNumber, RejectsValuesBeyondTheExtendedRange)
{
    const char* rows[] = {"1E4933", "-1E4933", "1,2E4932", "1E4999", "99999999999999999999E4913"};
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        ExpectConversionError([&] { ParseNumber(Q(text), u','); }, FloatMessage(text));
    }

    // The exact boundary: halfway between the largest extended value and
    // 2^16384 rounds to even, which is beyond the range; just below it reads.
    mpfr_exp_t exponent = 0;
    std::string threshold;
    {
        mpfr_t x;
        mpfr_init2(x, 80);
        mpfr_set_ui(x, 1, MPFR_RNDN);
        mpfr_mul_2si(x, x, 64, MPFR_RNDN);
        mpfr_sub_d(x, x, 0.5, MPFR_RNDN);  // 2^64 - 1/2, exact at 80 bits
        mpfr_mul_2si(x, x, 16320, MPFR_RNDN);
        char* s = mpfr_get_str(nullptr, &exponent, 10, 6000, x, MPFR_RNDN);
        threshold = s;
        mpfr_free_str(s);
        mpfr_clear(x);
    }
    threshold.resize(static_cast<std::size_t>(exponent));  // an integer of 4933 digits
    ASSERT_NE(threshold.back(), '0');
    ExpectConversionError([&] { ParseNumber(Q(threshold), u','); }, FloatMessage(threshold));
    std::string below = threshold;
    --below.back();
    ExpectSame(ParseNumber(Q(below), u','), LDBL_MAX);
}

// The value is the nearest extended value: always where the digit-by-digit
// rule is exact (19 digits, 10^±27), and beyond it too.
TEST(ParseNumber, AgreesWithCorrectRounding)
{
    std::mt19937_64 random(7);
    const auto pick
        = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 6000; ++i) {
        const bool exactRegion = i % 2 == 0;
        const int count = exactRegion ? pick(1, 19) : pick(1, 45);
        std::string digits;
        for (int k = 0; k < count; ++k)
            digits += static_cast<char>('0' + pick(k == 0 ? 1 : 0, 9));
        const int point = pick(0, count);
        const int fraction = count - point;
        const int exponent = exactRegion ? pick(-27, 27) + fraction : pick(-4999, 4999);
        const std::string ours
            = digits.substr(0, point) + "," + digits.substr(point) + "E" + std::to_string(exponent);
        const std::string reference
            = digits.substr(0, point) + "." + digits.substr(point) + "e" + std::to_string(exponent);
        SCOPED_TRACE(ours);
        const long double want = MpfrExtended(reference);
        if (std::isinf(want)) {
            EXPECT_THROW(ParseNumber(Q(ours), u','), text::ConversionError);
        } else {
            ExpectSame(ParseNumber(Q(ours), u','), want);
        }
    }
}

// Pasted texts of a million digits: read in one pass, and the far digits
// still decide a rounding that hangs on them.
TEST(ParseNumber, VeryLongTexts)
{
    const std::string million(1'000'000, '0');
    // 1 + 2^-64 is halfway between 1 and the next extended value.
    const std::string half = "1,0000000000000000000542101086242752217003726400434970855712890625";
    const long double next = 1.0L + 0x1p-63L;
    struct Row
    {
        std::string text;
        long double value;
        const char* guards;
    } rows[] = {
        {half, 1.0L, "exact half goes to even"},
        {half + million + "1", next, "a 1 a million digits later breaks the tie upwards"},
        {"1,00000000000000000005421010862427522170037264004349708557128906249"
             + std::string(1'000'000, '9'),
         1.0L, "just below the half"},
        {million + "1", 1.0L, "a million leading zeros"},
        {"0," + million + "1", 0.0L, "far below the range becomes zero"},
        {"0," + std::string(1'000'000, '3'), MpfrExtended("0." + std::string(1'000'000, '3')),
         "a million 3s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        ExpectSame(ParseNumber(Q(row.text), u','), row.value);
    }
    const std::string huge = "1" + million;
    ExpectConversionError([&] { ParseNumber(Q(huge), u','); }, FloatMessage(huge));
}

// The hardest halves of the format lie among the smallest denormals, whose
// midpoints have about 11 500 significant digits: every one of them counts.
TEST(ParseNumber, DenormalHalfwayPoints)
{
    mpfr_exp_t exponent = 0;
    // 2.5 units of the smallest denormal 2^-16445.
    const std::string digits = ExactDecimalText(5, -16446, exponent);
    ASSERT_GT(digits.size(), 11000u);
    const std::string tail = "E" + std::to_string(exponent);
    const long double two = std::ldexp(1.0L, -16444), three = 3 * std::ldexp(1.0L, -16445);

    std::string below = digits;
    --below.back();  // the last digit of an exact half of this kind is 5
    const struct
    {
        std::string text;
        long double value;
        const char* guards;
    } rows[] = {
        {"0," + digits + tail, two, "exact half goes to the even two units"},
        {"0," + digits + "0000000001" + tail, three, "a little above goes up"},
        {"0," + below + "9999999999" + tail, two, "a little below goes down"},
        {"-0," + digits + "1" + tail, -three, "the same with a sign"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.guards);
        ExpectSame(ParseNumber(Q(row.text), u','), row.value);
    }
}

// Storing the reading as a double is the caller's step; the overflow there
// is the model's error, and a value too small becomes zero with its sign.
TEST(ParseNumber, StoredAsDouble)
{
    try {
        model::StoreDouble(ParseNumber(Q("1E400"), u','));
        ADD_FAILURE() << "1E400 stored without error";
    } catch (const model::ModelError& e) {
        EXPECT_EQ(e.kind(), model::ModelErrorKind::Overflow);
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    const struct
    {
        const char* text;
        double value;
    } rows[] = {
        {"1E-400", 0.0},
        {"-1E-400", -0.0},
        {"1,7976931348623157E308", std::numeric_limits<double>::max()},
        {"4,94065645841247E-324", std::numeric_limits<double>::denorm_min()},
        {"0,1", 0.1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const double stored = model::StoreDouble(ParseNumber(Q(row.text), u','));
        EXPECT_EQ(stored, row.value);
        EXPECT_EQ(std::signbit(stored), std::signbit(row.value));
    }
}

}  // namespace
