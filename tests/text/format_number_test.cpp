// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "text/number_text.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using text::FormatNumber;
using text_test::Q;
using text_test::U8;

namespace {

struct FormatRow
{
    double value;
    const char* text;  // with ',' as the separator
    const char* guards;
};

void CheckRows(const FormatRow* begin, const FormatRow* end)
{
    for (const FormatRow* row = begin; row != end; ++row) {
        SCOPED_TRACE(row->guards);
        EXPECT_EQ(U8(FormatNumber(row->value, u',')), row->text) << std::hexfloat << row->value;
    }
}

// The texts the window must show, as published.
TEST(FormatNumber, PublishedTable)
{
    const double third = 1.0 / 3.0, twoThirds = 2.0 / 3.0, pointThree = 0.1 + 0.2;
    const FormatRow rows[] = {
        {1, "1", "integer"},
        {100, "100", "trailing zeros of an integer kept"},
        {0.1, "0,1", "nearest double to 0.1"},
        {-2.5, "-2,5", "negative"},
        {-0.05, "-0,05", "negative below one"},
        {third, "0,333333333333333", "fifteen digits"},
        {twoThirds, "0,666666666666667", "last digit rounded up"},
        {pointThree, "0,3", "0.30000000000000004 shows as 0,3"},
        {0.0001, "0,0001", "smallest fixed magnitude"},
        {0.00001, "1E-5", "first exponent form below"},
        {1.5e-7, "1,5E-7", "negative exponent with fraction"},
        {1e15 - 1, "999999999999999", "largest fixed integer"},
        {1e15, "1E15", "first exponent form above"},
        {1e15 - 0.1, "1E15", "fifteen 9s round up into the exponent form"},
        {1.5e15, "1,5E15", "positive exponent with fraction"},
        {1e300, "1E300", "large exponent"},
        {-0.0, "0", "negative zero has no sign"},
    };
    CheckRows(std::begin(rows), std::end(rows));
}

// Rounding goes to 18 digits (ties to even) and then half up at the 16th;
// a correctly rounded 15-digit conversion differs on the first rows.
TEST(FormatNumber, TwoStepRounding)
{
    const FormatRow rows[] = {
        // Exact digits 16..19 are 4997...: 18 digits make ...500, which rounds
        // up; one rounding to 15 digits (or to 19 first) would go down.
        {0x1.633585187ae82p+16, "90933,5199047868", "90933.519904786749975..."},
        {0x1.8c20ba975a78bp-16, "2,36110596153815E-5", "2.3611059615381449976...E-5"},
        {0x1.bd1091c085ffap+91, "4,30440188994322E27", "4.3044018899432149983...E27"},
        // The same through fifteen 9s: the carry reaches the exponent.
        {0x1.8f2b061aea06ep-964, "1E-290", "9.99999999999999499508...E-291"},
        // Exact digits 16..20 are 49945: rounding to 17 digits first would
        // make ...4995 and then round up; 18 digits keep ...499.
        {0x1.e554035eb11f6p+32, "8142455646,69188", "8142455646.69188499450..."},
        // An exact half at the 16th digit goes up, never to even.
        {999999999999998.5, "999999999999999", "half up, not to the even 8"},
        {100000000000000.5, "100000000000001", "half up, not to the even 0"},
        {-100000000000000.5, "-100000000000001", "the magnitude rounds, then the sign"},
        {std::nextafter(10.0, 0.0), "10", "9.99999999999999822: carry through every digit"},
    };
    CheckRows(std::begin(rows), std::end(rows));
}

// Fixed notation exactly when 0.0001 <= |value rounded to 15 digits| < 10^15.
TEST(FormatNumber, FixedAndExponentForms)
{
    const FormatRow rows[] = {
        {std::nextafter(0.0001, 0.0), "0,0001", "rounds up to 0.0001, so fixed"},
        {9.99999999999999e-5, "9,99999999999999E-5", "stays below 0.0001"},
        {-0.000123, "-0,000123", "three zeros after the separator"},
        {0.5, "0,5", "one zero before the separator"},
        {12345.678, "12345,678", "integer and fraction digits"},
        {1e14, "100000000000000", "integer digits padded with zeros"},
        {123456789012345.6, "123456789012346", "fraction rounded away at 15 digits"},
        {999999999999999.4, "999999999999999", "below the half stays fixed"},
        {1234567890123456.0, "1,23456789012346E15", "sixteen integer digits"},
        {1e21, "1E21", "no sign on a positive exponent"},
        {-1e-300, "-1E-300", "both signs"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308", "largest double"},
        {std::numeric_limits<double>::min(), "2,2250738585072E-308",
         "smallest normal, trailing zero dropped"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324", "smallest denormal"},
    };
    CheckRows(std::begin(rows), std::end(rows));
}

// The digits and exponent of a text as written: magnitude = 0.digits × 10^E.
struct Decoded
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool exponentForm = false;
};

Decoded Decode(const std::string& text)
{
    Decoded d;
    std::string mantissa = text;
    if (!mantissa.empty() && mantissa[0] == '-') {
        d.negative = true;
        mantissa.erase(0, 1);
    }
    int written = 0;
    if (const auto e = mantissa.find_first_of("Ee"); e != std::string::npos) {
        d.exponentForm = true;
        written = std::stoi(mantissa.substr(e + 1));
        mantissa.resize(e);
    }
    const auto point = mantissa.find('.');
    const std::string integer = mantissa.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
    d.digits = integer + fraction;
    d.exponent = static_cast<int>(integer.size()) + written;
    while (!d.digits.empty() && d.digits.front() == '0') {
        d.digits.erase(0, 1);
        --d.exponent;
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// MPFR's digits of a double's exact value, rounded to count significant
// digits with ties to even: value = 0.digits × 10^exponent.
Decoded MpfrDigits(double value, std::size_t count)
{
    mpfr_t x;
    mpfr_init2(x, std::numeric_limits<double>::digits);
    mpfr_set_d(x, std::fabs(value), MPFR_RNDN);
    mpfr_exp_t exponent = 0;
    char* s = mpfr_get_str(nullptr, &exponent, 10, count, x, MPFR_RNDN);
    Decoded d;
    d.negative = std::signbit(value);
    d.digits = s;
    d.exponent = static_cast<int>(exponent);
    mpfr_free_str(s);
    mpfr_clear(x);
    return d;
}

// The independent reference: MPFR's 18 digits, then half up at the 16th by
// hand.
Decoded Reference(double value)
{
    Decoded d = MpfrDigits(value, 18);
    const bool up = d.digits[15] >= '5';
    d.digits.resize(15);
    if (up) {
        int i = 14;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0) {
            d.digits[0] = '1';
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

void CheckAgainstReference(double value)
{
    const std::string text = U8(FormatNumber(value, u'.'));
    const Decoded got = Decode(text);
    const Decoded want = Reference(value);
    EXPECT_EQ(got.digits, want.digits) << std::hexfloat << value << " -> " << text;
    EXPECT_EQ(got.exponent, want.exponent) << std::hexfloat << value << " -> " << text;
    EXPECT_EQ(got.negative, want.negative) << text;
    EXPECT_EQ(got.exponentForm, want.exponent < -3 || want.exponent > 15) << text;
}

// Doubles of every magnitude, and doubles crowded around 15-digit halves where
// the two-step rule decides. The long run is behind NUMBER_TEXT_SWEEP=<count>.
TEST(FormatNumber, AgreesWithExactReference)
{
    const char* env = std::getenv("NUMBER_TEXT_SWEEP");
    const long count = env ? std::atol(env) : 20000;
    std::mt19937_64 random(20240607);

    for (long i = 0; i < count; ++i) {
        double value;
        do {
            value = std::bit_cast<double>(random());
        } while (!std::isfinite(value) || value == 0);
        CheckAgainstReference(value);
    }

    std::uniform_int_distribution<std::int64_t> fifteen(100000000000000, 999999999999999);
    std::uniform_int_distribution<int> scale(-320, 290);
    for (long i = 0; i < count; ++i) {
        const std::string half
            = std::to_string(fifteen(random)) + "5e" + std::to_string(scale(random));
        double value = 0;
        std::from_chars(half.data(), half.data() + half.size(), value);
        for (double v : {std::nextafter(value, 0.0), value, std::nextafter(value, 1e308)}) {
            if (v == 0 || !std::isfinite(v))
                continue;
            CheckAgainstReference(v);
        }
    }
}

// The formatting takes its 18 digits from std::to_chars with a precision of
// 17. Hold that call to MPFR: correctly rounded, and an exact tie at the 19th
// digit goes to the even digit.
TEST(FormatNumber, ToCharsGivesEighteenCorrectlyRoundedDigits)
{
    std::vector<double> values = {
        0x1.fffffffffffffp+49,  // 1125899906842623.875: tie, 7 goes up to 8
        0x1.ffffffffffffbp+49,  // 1125899906842623.375: tie, 7 goes up to 8
        0x1.ffffffffffff9p+49,  // 1125899906842623.125: tie, 2 stays
        0x1.ffffffffffffdp+49,  // 1125899906842623.625: tie, 2 stays
        0x1p-27,                // 7.450580596923828125E-9: tie, 2 stays
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
    };
    std::mt19937_64 random(18);
    while (values.size() < 20000) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value) && value > 0)
            values.push_back(value);
    }
    for (double value : values) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, 17)
                             .ptr;
        const Decoded got = Decode(std::string(buffer, end));
        const Decoded want = MpfrDigits(value, 18);
        std::string wantDigits = want.digits;
        wantDigits.erase(wantDigits.find_last_not_of('0') + 1);
        EXPECT_EQ(got.digits, wantDigits) << std::hexfloat << value;
        EXPECT_EQ(got.exponent, want.exponent) << std::hexfloat << value;
    }
}

// Never reached from the window; must still give a defined text.
TEST(FormatNumber, NonFiniteValues)
{
    EXPECT_EQ(U8(FormatNumber(std::numeric_limits<double>::infinity(), u',')), "INF");
    EXPECT_EQ(U8(FormatNumber(-std::numeric_limits<double>::infinity(), u',')), "-INF");
    EXPECT_EQ(U8(FormatNumber(std::numeric_limits<double>::quiet_NaN(), u',')), "NAN");
}

}  // namespace
