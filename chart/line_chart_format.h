// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's number format "#,##0.###": thousands grouped, at most three
// decimals, the user's separators.
#pragma once

#include <QString>

namespace chart {

struct ChartSeparators
{
    QString group;    // between groups of three integer digits
    QString decimal;  // before the decimals
};

// The separators of the user's regional settings (QLocale::system()).
ChartSeparators SystemChartSeparators();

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
