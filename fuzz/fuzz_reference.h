// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: the input as a field text, the failure report,
// and MPFR's correctly rounded reading as the reference value.
#pragma once

#include <QByteArray>
#include <QString>

#include "tests/support/mpfr_extended.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Any bytes as the text a user could have typed or pasted: read as UTF-8, a
// malformed sequence becoming U+FFFD, as a paste into the field would.
inline QString FieldText(const unsigned char* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline std::string Utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Ends the run so that libFuzzer keeps the input that got here.
[[noreturn]] inline void Fault(const std::string& what, const QString& text)
{
    const std::string shown = Utf8(text).substr(0, 200);
    std::fprintf(stderr, "FAULT: %s\n  text (%lld chars, first 200 bytes): '%s'\n", what.c_str(),
                 static_cast<long long>(text.size()), shown.c_str());
    std::abort();
}

inline std::string Message(const QString& text, const char* kind)
{
    return "'" + Utf8(text) + "' is not a valid " + kind + " value";
}

// The what() of an error: a C string, so it ends at the first NUL. The
// expected message is cut the same way before comparing.
inline std::string AsCString(const std::string& s)
{
    return s.substr(0, s.find('\0'));
}

}  // namespace fuzz
