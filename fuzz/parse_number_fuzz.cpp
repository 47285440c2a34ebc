// SPDX-License-Identifier: GPL-3.0-or-later
// ParseNumber on any text, with both separators: the value MPFR reads from
// the same digits, or the floating-point message naming the whole text.
#include "fuzz_reference.h"
#include "text/number_text.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace fuzz;

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The grammar, walked independently of the code under test: the number as
// a text MPFR reads ("-0<digits>.<digits>0e<exponent>"), or nothing when
// the text is not a number.
std::optional<std::string> Grammar(const QString& s, QChar separator)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    std::string out;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            out += '-';
        ++i;
    }
    out += '0';
    bool mantissa = false;
    for (; i < n && IsDigit(s[i]); ++i, mantissa = true)
        out += static_cast<char>(s[i].unicode());
    out += '.';
    if (i < n && s[i] == separator) {
        mantissa = true;
        for (++i; i < n && IsDigit(s[i]); ++i)
            out += static_cast<char>(s[i].unicode());
    }
    out += '0';
    if (!mantissa)
        return std::nullopt;
    long exponent = 0;
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        bool negative = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            negative = s[i++] == u'-';
        for (; i < n && exponent < 500 && IsDigit(s[i]); ++i)
            exponent = exponent * 10 + (s[i].unicode() - u'0');
        if (negative)
            exponent = -exponent;
    }
    while (i < n && s[i] == u' ')
        ++i;
    if (i != n)
        return std::nullopt;
    return out + "e" + std::to_string(exponent);
}

void Check(const QString& text, QChar separator)
{
    const std::optional<std::string> number = Grammar(text, separator);
    const long double want = number ? MpfrExtended(*number) : 0.0L;
    const bool shouldRead = number && !std::isinf(want);
    try {
        const long double got = text::ParseNumber(text, separator);
        if (!shouldRead)
            Fault("read a text that is not a number in the extended range", text);
        if (std::isnan(got) || got != want || std::signbit(got) != std::signbit(want))
            Fault("value differs from the correctly rounded one", text);
    } catch (const text::ConversionError& e) {
        if (shouldRead)
            Fault("rejected a number", text);
        if (e.what() != AsCString(Message(text, "floating point")))
            Fault(std::string("wrong message: ") + e.what(), text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = FieldText(data, size);
    Check(text, u',');
    Check(text, u'.');
    return 0;
}
