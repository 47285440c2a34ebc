// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/number_text.h"

#include "text/number_text_decimal.h"

#include <cmath>
#include <string>

namespace text {
namespace {

enum class Kind { Integer, FloatingPoint };

[[noreturn]] void Fail(QStringView text, Kind kind)
{
    std::string message = "'";
    message += text.toUtf8().toStdString();
    message += kind == Kind::Integer ? "' is not a valid integer value"
                                     : "' is not a valid floating point value";
    throw ConversionError(message);
}

// Only ASCII digits carry meaning; other scripts' digits are plain characters.
int DecimalDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : -1;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A cursor over the field text.
struct Cursor
{
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos == text.size(); }
    bool is(char16_t c) const { return !atEnd() && text[pos].unicode() == c; }
    bool take(char16_t c)
    {
        if (!is(c))
            return false;
        ++pos;
        return true;
    }
    void skipSpaces()
    {
        while (take(u' ')) { }
    }
};

}  // namespace

std::int32_t ParseInteger(QStringView text)
{
    Cursor in {text};
    in.skipSpaces();
    const bool negative = in.take(u'-');
    if (!negative)
        in.take(u'+');

    bool hex = in.take(u'$') || in.take(u'x') || in.take(u'X');
    if (!hex && in.is(u'0') && in.pos + 1 < text.size()
        && (text[in.pos + 1] == u'x' || text[in.pos + 1] == u'X')) {
        in.pos += 2;
        hex = true;
    }
    if (hex) {
        // The digits are a 32-bit pattern; a minus negates it modulo 2^32, as
        // two's complement does ("-$FFFFFFFF" is 1).
        std::uint32_t pattern = 0;
        int significant = 0;
        const qsizetype first = in.pos;
        for (int d; !in.atEnd() && (d = HexDigit(text[in.pos])) >= 0; ++in.pos) {
            if (significant == 0 && d == 0)
                continue;
            if (++significant > 8)
                Fail(text, Kind::Integer);
            pattern = pattern << 4 | static_cast<std::uint32_t>(d);
        }
        if (in.pos == first || !in.atEnd())
            Fail(text, Kind::Integer);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }

    // The magnitude may reach 2^31 only with a minus; stop at the first digit
    // that passes the limit, so that a long run of digits costs nothing.
    const std::uint64_t limit = negative ? std::uint64_t {1} << 31 : (std::uint64_t {1} << 31) - 1;
    std::uint64_t magnitude = 0;
    const qsizetype first = in.pos;
    for (int d; !in.atEnd() && (d = DecimalDigit(text[in.pos])) >= 0; ++in.pos) {
        magnitude = magnitude * 10 + static_cast<unsigned>(d);
        if (magnitude > limit)
            Fail(text, Kind::Integer);
    }
    if (in.pos == first || !in.atEnd())
        Fail(text, Kind::Integer);
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

long double ParseNumber(QStringView text, QChar separator)
{
    // Step 1: the text becomes sign, significant digits and a power of ten.
    detail::DecimalDigits number;
    std::int64_t fractionDigits = 0;
    std::int64_t droppedDigits = 0;
    const auto takeDigit = [&](int d) {
        if (number.head.empty() && d == 0)
            return;  // a leading zero
        if (number.head.size() < detail::MaxSignificantDigits) {
            number.head += static_cast<char>('0' + d);
        } else {
            ++droppedDigits;
            number.sticky = number.sticky || d != 0;
        }
    };

    Cursor in {text};
    in.skipSpaces();
    number.negative = in.take(u'-');
    if (!number.negative)
        in.take(u'+');

    bool mantissa = false;
    for (int d; !in.atEnd() && (d = DecimalDigit(text[in.pos])) >= 0; ++in.pos) {
        takeDigit(d);
        mantissa = true;
    }
    if (in.take(separator.unicode())) {
        mantissa = true;
        for (int d; !in.atEnd() && (d = DecimalDigit(text[in.pos])) >= 0; ++in.pos) {
            takeDigit(d);
            ++fractionDigits;
        }
    }
    if (!mantissa)
        Fail(text, Kind::FloatingPoint);

    // Exponent digits are taken while the exponent is below 500; a digit met
    // after that is left over and fails the text below.
    std::int64_t exponent = 0;
    if (in.take(u'E') || in.take(u'e')) {
        const bool negativeExponent = in.take(u'-');
        if (!negativeExponent)
            in.take(u'+');
        for (int d; exponent < 500 && !in.atEnd() && (d = DecimalDigit(text[in.pos])) >= 0;
             ++in.pos)
            exponent = exponent * 10 + d;
        if (negativeExponent)
            exponent = -exponent;
    }
    in.skipSpaces();
    if (!in.atEnd())
        Fail(text, Kind::FloatingPoint);
    number.exponent10 = exponent - fractionDigits + droppedDigits;

    // Step 2: the digits become the nearest extended value.
    const std::optional<long double> value = detail::ToExtended(number);
    if (!value)
        Fail(text, Kind::FloatingPoint);
    return *value;
}

QString FormatNumber(double value, QChar separator)
{
    // Never reached from the window, whose arithmetic raises instead; written
    // as the usual words rather than left undefined.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // Step 1: the magnitude becomes digits d1 d2 ... with 0.d1d2... × 10^E.
    const detail::Rounded15 r = detail::RoundTo15Digits(value);
    if (r.digits.empty())
        return QStringLiteral("0");
    const QString digits
        = QString::fromLatin1(r.digits.data(), static_cast<qsizetype>(r.digits.size()));
    const int e = r.exponent;

    // Step 2: the layout, where the separator enters.
    QString text;
    if (std::signbit(value))
        text += u'-';
    if (e >= 1 && e <= 15) {
        text += digits.left(e);
        if (digits.size() < e)
            text += QString(e - digits.size(), u'0');
        if (digits.size() > e)
            text += separator + digits.mid(e);
    } else if (e >= -3 && e <= 0) {
        text += u'0';
        text += separator;
        text += QString(-e, u'0');
        text += digits;
    } else {
        text += digits.front();
        if (digits.size() > 1)
            text += separator + digits.mid(1);
        text += u'E';
        text += QString::number(e - 1);
    }
    return text;
}

QChar DecimalSeparator(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? point.front() : QChar(u'.');
}

}  // namespace text
