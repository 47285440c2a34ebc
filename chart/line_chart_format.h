// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's number format "#,##0.###": thousands grouped, at most three
// decimals, the user's separators.
#pragma once

#include <QString>

namespace chart {

// The chart does not look up the user's regional settings itself: whoever
// shows it hands them over, so that it writes its numbers as the window
// reads and writes its fields. Until then it writes the format's own "," and
// ".".
struct ChartSeparators
{
    QString group = QStringLiteral(",");    // between groups of three integer digits
    QString decimal = QStringLiteral(".");  // before the decimals

    bool operator==(const ChartSeparators&) const = default;
};

// Rounds the exact value of v to three decimals, half away from zero, and
// drops trailing zeros: 1234.5678 -> "1,234.568", 0.1 -> "0.1",
// -0.0004 -> "0" (a value that rounds to zero carries no sign).
// A value with more than 18 integer digits, which grouping would turn into a
// line of hundreds of digits, is written with 15 significant digits and a
// decimal exponent instead: 1.7e308 -> "1.7E308", -1e20 -> "-1E20".
// Not-a-number and infinities give an empty text.
//
// ChartNumberForm::Exponent writes every value but zero that way, for texts
// that must be short: 37383515525.5592 -> "3.73835155255592E10" (15
// significant digits, trailing zeros dropped), 8e15 -> "8E15", 0 -> "0".
enum class ChartNumberForm { Grouped, Exponent };
QString FormatChartNumber(double v, const ChartSeparators& separators,
                          ChartNumberForm form = ChartNumberForm::Grouped);

}  // namespace chart
