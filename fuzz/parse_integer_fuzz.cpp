// SPDX-License-Identifier: GPL-3.0-or-later
// ParseInteger on any text: the value an independent reading of the grammar
// gives, or the integer message naming the whole text.
#include "fuzz_reference.h"
#include "text/number_text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace fuzz;

// Gives -1 for a letter past the base, so 'a' ends a decimal run, and for digits outside ASCII.
int Digit(QChar c, int base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < base ? d : -1;
}

// The digits are collected first and judged by their count, unlike the code
// under test, which stops at the first digit past the limit.
std::optional<std::int32_t> Grammar(const QString& s)
{
    // Only U+0020 is skipped, and only in front: a trailing space leaves i short of n and the text
    // is refused.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    int base = 10;
    // The sign comes before the prefix, so "-$10" is -16. A lone "0" matches neither prefix and
    // stays a decimal digit.
    if (i < n && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    std::string digits;
    for (; i < n && Digit(s[i], base) >= 0; ++i)
        digits += static_cast<char>(s[i].unicode());
    if (digits.empty() || i != n)
        return std::nullopt;
    // Leading zeros must not count towards the limit. For "000" the search gives npos, everything
    // is erased, and the empty string then means 0.
    digits.erase(0, digits.find_first_not_of('0'));
    // Eight hex digits fill 32 bits; ten decimal digits fit in 64, so neither stoull nor the
    // negation below can overflow.
    if (digits.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    const std::uint64_t magnitude = digits.empty() ? 0 : std::stoull(digits, nullptr, base);
    // Hex is a bit pattern, not a magnitude: "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1, negated
    // unsigned so that it wraps.
    if (base == 16) {
        const auto pattern = static_cast<std::uint32_t>(magnitude);
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    const std::int64_t value
        = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Checked after the sign is applied, because -2147483648 fits and 2147483648 does not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = FieldText(data, size);
    const std::optional<std::int32_t> want = Grammar(text);
    try {
        const std::int32_t got = text::ParseInteger(text);
        if (!want)
            Fault("read a text that is not an integer", text);
        if (got != *want)
            Fault("value differs: " + std::to_string(got) + " vs " + std::to_string(*want), text);
    } catch (const text::ConversionError& e) {
        if (want)
            Fault("rejected an integer", text);
        // The message quotes the whole input, which may hold a NUL, hence the cut.
        if (e.what() != AsCString(Message(text, "integer")))
            Fault(std::string("wrong message: ") + e.what(), text);
    }
    return 0;
}
