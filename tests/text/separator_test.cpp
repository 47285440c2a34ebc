// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <string>

using text::DecimalSeparator;
using text::FormatNumber;
using text::ParseNumber;
using text_test::ExpectConversionError;
using text_test::FloatMessage;
using text_test::Q;
using text_test::U8;

namespace {

TEST(DecimalSeparator, IsTheLocalesDecimalPoint)
{
    const struct
    {
        QLocale locale;
        QChar separator;
    } rows[] = {
        {QLocale::c(), u'.'},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.'},
        {QLocale(QLocale::German, QLocale::Germany), u','},
        {QLocale(QLocale::Russian, QLocale::Russia), u','},
        {QLocale(QLocale::Arabic, QLocale::Egypt), QChar(0x066B)},  // ARABIC DECIMAL SEPARATOR
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale.name().toStdString());
        EXPECT_EQ(DecimalSeparator(row.locale), row.separator);
    }
}

// The separator given is the only one written and the only one read: the
// same numbers under a point, a comma and a non-ASCII separator.
TEST(Separator, WrittenAndReadAsGiven)
{
    const std::string arabic = "\u066B";
    const struct
    {
        QChar separator;
        std::string sep;    // the same, as UTF-8
        std::string other;  // a separator that must fail
    } separators[] = {{u'.', ".", ","}, {u',', ",", "."}, {QChar(0x066B), arabic, "."}};
    const struct
    {
        double value;
        const char* text;  // '#' stands for the separator
    } rows[] = {
        // 0,1 is the window's starting b: a number only under a comma.
        {0.1, "0#1"},       {-2.5, "-2#5"},     {0.0001, "0#0001"},
        {1.5e-7, "1#5E-7"}, {1.5e15, "1#5E15"}, {12345.678, "12345#678"},
    };
    for (const auto& s : separators) {
        for (const auto& row : rows) {
            std::string text = row.text;
            std::string wrong = row.text;
            text.replace(text.find('#'), 1, s.sep);
            wrong.replace(wrong.find('#'), 1, s.other);
            SCOPED_TRACE(text);
            EXPECT_EQ(U8(FormatNumber(row.value, s.separator)), text);
            EXPECT_EQ(static_cast<double>(ParseNumber(Q(text), s.separator)), row.value);
            ExpectConversionError([&] { ParseNumber(Q(wrong), s.separator); }, FloatMessage(wrong));
        }
    }
}

}  // namespace
