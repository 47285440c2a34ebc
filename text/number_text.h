// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between field texts and numbers.
//
// The decimal separator is always a parameter: nothing here reads a global
// locale. The window takes it from DecimalSeparator(QLocale::system()).
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <stdexcept>

namespace text {

// A text that is not a number. what() is the message in UTF-8 with the whole
// text as read, blanks included, e.g.
//   'abc' is not a valid floating point value
//   ' 1 ' is not a valid integer value
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Spaces, an optional sign, then decimal digits or a hexadecimal number after
// "$", "x", "X", "0x" or "0X" (at most 8 significant digits, read as a 32-bit
// two's-complement pattern). Nothing may follow.
// Examples: " 007" -> 7, "$10" -> 16, "-$10" -> -16, "$FFFFFFFF" -> -1;
// "2147483648", "7 ", "1,0" throw.
std::int32_t ParseInteger(QStringView text);

// Spaces, sign, digits with at most one separator, an optional exponent
// (its digits taken while it is below 500), spaces. Examples with ',':
// " 12,5 " -> 12.5, "2,5e+3" -> 2500, "," -> 0, "-0" -> -0, "1E" -> 1;
// "0.1", "1 000", "1,2,3", "E5", "-", "", "INF", "1E5000", "1E4933" throw.
// The result is the nearest extended value; store it with
// model::StoreDouble, which throws the overflow ModelError for "1E400" and
// makes "1E-400" (1e-400L here) zero.
long double ParseNumber(QStringView text, QChar separator);

// 15 significant digits, rounded from the exact value to 18 digits (ties to
// even) and then half up at the 16th. Fixed notation when
// 0.0001 <= |rounded v| < 1e15, else d,dddEx with x signed only when
// negative. Examples with ',': 0.1 -> "0,1", 1e15 -> "1E15",
// 0.00001 -> "1E-5", 1e15 - 0.1 -> "1E15", -0.0 -> "0".
QString FormatNumber(double value, QChar separator);

// The locale's decimal point when it is a single character, else '.'.
QChar DecimalSeparator(const QLocale& locale);

}  // namespace text
