// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_text_decimal.h"

#include <array>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace NumberText::detail {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the conversions are defined on the x87 extended format");

// 10^0 .. 10^27: every one is exact in a 64-bit mantissa (5^27 < 2^64).
constexpr std::array<long double, 28> kPowersOfTen = [] {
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

// A nonnegative integer in base 10^9, least significant limb first: enough to
// hold a double's exact value scaled to an integer.
class BigInteger
{
public:
    explicit BigInteger(std::uint64_t v)
    {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
            v /= kBase;
        } while (v != 0);
    }

    void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t t = std::uint64_t {limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }

    // base^count, multiplied in the largest steps that keep one limb's product
    // within 64 bits.
    void MultiplyByPower(std::uint32_t base, int count)
    {
        std::uint32_t step = 1;
        int stepCount = 0;
        while (std::uint64_t {step} * base < (std::uint64_t {1} << 31)) {
            step *= base;
            ++stepCount;
        }
        for (; count >= stepCount; count -= stepCount)
            MultiplyBy(step);
        std::uint32_t rest = 1;
        for (; count > 0; --count)
            rest *= base;
        if (rest != 1)
            MultiplyBy(rest);
    }

    std::string ToDecimal() const
    {
        std::string s = std::to_string(limbs_.back());
        for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
            const std::string limb = std::to_string(*it);
            s.append(9 - limb.size(), '0');
            s += limb;
        }
        return s;
    }

private:
    static constexpr std::uint32_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> limbs_;
};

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
            v *= kPowersOfTen[static_cast<std::size_t>(exponent10)];
        if (exponent10 < 0)
            v /= kPowersOfTen[static_cast<std::size_t>(-exponent10)];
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
    // cut to the digits that can matter plus one sticky digit.
    std::string text = number.head.substr(0, std::min(length, kMaxSignificantDigits));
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

    // Step 1: the exact value as an integer times a power of ten:
    // m·2^q is m·2^q·10^0 when q >= 0, and m·5^-q·10^q when q < 0.
    const auto bits = std::bit_cast<std::uint64_t>(std::fabs(magnitude));
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t {1} << 52) - 1);
    int q = -1074;
    if (biased != 0) {
        m |= std::uint64_t {1} << 52;
        q = biased - 1075;
    }
    while (q < 0 && (m & 1) == 0) {
        m >>= 1;
        ++q;
    }
    BigInteger scaled(m);
    int decimalExponent = 0;
    if (q >= 0) {
        scaled.MultiplyByPower(2, q);
    } else {
        scaled.MultiplyByPower(5, -q);
        decimalExponent = q;
    }
    std::string digits = scaled.ToDecimal();
    int exponent = static_cast<int>(digits.size()) + decimalExponent;

    // Step 2: 18 significant digits, a tie going to the even digit. A tie
    // needs the 19th digit to be 5 and every one after it 0.
    if (digits.size() > 18) {
        const char next = digits[18];
        bool up = next > '5';
        if (next == '5') {
            const bool beyond = digits.find_first_not_of('0', 19) != std::string::npos;
            up = beyond || (digits[17] - '0') % 2 == 1;
        }
        digits.resize(18);
        if (up && Increment(digits))
            ++exponent;
    }

    // Step 3: from those 18 digits, half up at the 16th.
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        digits.resize(15);
        if (up && Increment(digits))
            ++exponent;
    }

    digits.erase(digits.find_last_not_of('0') + 1);
    r.digits = std::move(digits);
    r.exponent = exponent;
    return r;
}

}  // namespace NumberText::detail
