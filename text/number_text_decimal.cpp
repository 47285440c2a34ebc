// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/number_text_decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string_view>

namespace text::detail {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the conversions are defined on the x87 extended format");

// 10^0 .. 10^27: every one is exact in a 64-bit mantissa (5^27 < 2^64).
constexpr std::array<long double, 28> PowersOfTen = [] {
    std::array<long double, 28> p {};
    p[0] = 1.0L;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10.0L;
    return p;
}();

// The "C" locale, so that strtold_l never meets a process locale.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t {});
    return c;
}

// Adds one unit in the last place of a digit string. A carry past the first
// digit keeps the length ("999" becomes "100") and reports it, so that the
// caller adds one to the exponent.
bool Increment(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.front() = '1';
    return true;
}

}  // namespace

std::optional<long double> ToExtended(const DecimalDigits& number)
{
    const long double sign = number.negative ? -1.0L : 1.0L;

    // Trailing zeros only scale; without them more numbers take the exact path.
    std::size_t length = number.head.size();
    std::int64_t exponent10 = number.exponent10;
    if (!number.sticky) {
        while (length > 0 && number.head[length - 1] == '0') {
            --length;
            ++exponent10;
        }
    }
    if (length == 0)
        return sign * 0.0L;

    // Step 1: up to 19 digits form an integer below 2^64, and 10^27 is exact,
    // so one multiplication or division rounds once: the nearest value.
    if (!number.sticky && length <= 19 && exponent10 >= -27 && exponent10 <= 27) {
        std::uint64_t integer = 0;
        for (std::size_t i = 0; i < length; ++i)
            integer = integer * 10 + static_cast<unsigned>(number.head[i] - '0');
        long double v = static_cast<long double>(integer);
        if (exponent10 > 0)
            v *= PowersOfTen[static_cast<std::size_t>(exponent10)];
        if (exponent10 < 0)
            v /= PowersOfTen[static_cast<std::size_t>(-exponent10)];
        return sign * v;
    }

    // Step 2: far outside the range the answer is known without converting
    // (and the exponent handed on below stays small). The magnitude lies in
    // [10^(top-1), 10^top).
    const std::int64_t top = static_cast<std::int64_t>(length) + exponent10;
    if (top - 1 > std::numeric_limits<long double>::max_exponent10)
        return std::nullopt;
    if (top < std::numeric_limits<long double>::min_exponent10 - 40)
        return sign * 0.0L;

    // Step 3: glibc's strtold is correctly rounded; hand it the digits alone,
    // cut to the digits that can matter plus one sticky digit. (libstdc++ 12's
    // std::from_chars for long double rounds as well, but reports every result
    // below the normal range as out of range and gives no value, so it cannot
    // read the denormals.)
    std::string text = number.head.substr(0, std::min(length, MaxSignificantDigits));
    if (number.sticky || length > text.size()) {
        exponent10 += static_cast<std::int64_t>(length - text.size()) - 1;
        text += '1';
    }
    text += 'e';
    text += std::to_string(exponent10);

    char* end = nullptr;
    const long double v = strtold_l(text.c_str(), &end, CLocale());
    if (std::isinf(v))
        return std::nullopt;
    return sign * v;
}

Rounded15 RoundTo15Digits(double magnitude)
{
    Rounded15 r;
    if (magnitude == 0.0 || !std::isfinite(magnitude))
        return r;

    // Steps 1 and 2: 18 significant digits of the exact value, a tie going to
    // the even digit, which is what to_chars does with a precision (the
    // tests hold it to MPFR). It writes d.ddddddddddddddddde±x.
    std::array<char, 32> buffer;
    const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          std::fabs(magnitude), std::chars_format::scientific, 17)
                                .ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, 1));
    digits += text.substr(2, e - 2);
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);
    ++exponent;  // d.ddd × 10^x is 0.dddd × 10^(x+1)

    // Step 3: from those 18 digits, half up at the 16th.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up && Increment(digits))
        ++exponent;

    digits.erase(digits.find_last_not_of('0') + 1);
    r.digits = std::move(digits);
    r.exponent = exponent;
    return r;
}

}  // namespace text::detail
