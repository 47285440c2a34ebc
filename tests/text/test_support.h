// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the number text tests.
#pragma once

#include "text/number_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>

namespace text_test {

inline QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

inline std::string U8(const QString& s)
{
    return s.toStdString();
}

// Expects call() to throw ConversionError with exactly this message.
inline void ExpectConversionError(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const text::ConversionError& e) {
        EXPECT_EQ(e.what(), message);
    }
}

inline std::string FloatMessage(const std::string& text)
{
    return "'" + text + "' is not a valid floating point value";
}

inline std::string IntegerMessage(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

}  // namespace text_test
