// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/line_chart_format.h"

#include <cmath>

namespace chart {

namespace {

// Digits "ddd.fff" (as QString::number writes them) without trailing zeros
// in the fraction, and without the point when no fraction is left.
QString TrimFraction(QString digits)
{
    if (!digits.contains(u'.'))
        return digits;
    while (digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.endsWith(u'.'))
        digits.chop(1);
    return digits;
}

QString WithSeparators(const QString& digits, const ChartSeparators& separators)
{
    const qsizetype point = digits.indexOf(u'.');
    const QString integer = point < 0 ? digits : digits.left(point);
    QString out;
    out.reserve(digits.size() + integer.size() / 3 * separators.group.size() + 2);
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += separators.group;
        out += integer[i];
    }
    if (point >= 0)
        out += separators.decimal + digits.mid(point + 1);
    return out;
}

}  // namespace

QString FormatChartNumber(double v, const ChartSeparators& separators, ChartNumberForm form)
{
    if (!std::isfinite(v))
        return QString();
    const double magnitude = std::fabs(v);
    const QString sign = std::signbit(v) ? QStringLiteral("-") : QString();
    if (magnitude == 0)
        return QStringLiteral("0");

    if (magnitude >= 1e18 || form == ChartNumberForm::Exponent) {
        // Step 1: 15 significant digits, correctly rounded from the exact value.
        const QString e = QString::number(magnitude, 'e', 14);
        const qsizetype at = e.indexOf(u'e');
        const QString mantissa = TrimFraction(e.left(at));
        const int exponent = e.mid(at + 1).toInt();
        // Step 2: the separator enters only here.
        QString out = sign + mantissa + u'E' + QString::number(exponent);
        out.replace(u'.', separators.decimal);
        return out;
    }

    // 'f' rounds the exact binary value, so 1.0005 (stored just below) stays
    // "1" and 0.0625 becomes "0.063".
    const QString digits = TrimFraction(QString::number(magnitude, 'f', 3));
    if (digits == u"0")
        return digits;
    return sign + WithSeparators(digits, separators);
}

}  // namespace chart
