// SPDX-License-Identifier: GPL-3.0-or-later
// FormatNumber on any finite double, with both separators: the text an
// independent rounding (glibc's exact %.17e, then half up at the 16th digit)
// lays out, and that text read back and stored gives a double that writes
// the same text.
#include "fuzz_reference.h"
#include "model/recurrence.h"
#include "text/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace fuzz;

// 0.digits × 10^exponent, 15 significant digits, no trailing zeros.
struct Digits
{
    std::string digits;
    int exponent = 0;
};

Digits Reference15(double magnitude)
{
    // 18 significant digits from the exact value, a tie to even.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 17);
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
    // Then half up at the sixteenth.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int k = 14;
        for (; k >= 0 && digits[k] == '9'; --k)
            digits[k] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

std::string Layout(double v, char separator)
{
    if (v == 0)
        return "0";
    const Digits r = Reference15(std::fabs(v));
    const std::string& d = r.digits;
    const int e = r.exponent;
    std::string s = std::signbit(v) ? "-" : "";
    if (e >= 1 && e <= 15) {
        s += d.substr(0, static_cast<size_t>(e));
        if (d.size() < static_cast<size_t>(e))
            s += std::string(static_cast<size_t>(e) - d.size(), '0');
        if (d.size() > static_cast<size_t>(e))
            s += separator + d.substr(static_cast<size_t>(e));
    } else if (e >= -3 && e <= 0) {
        s += "0" + std::string(1, separator) + std::string(static_cast<size_t>(-e), '0') + d;
    } else {
        s += d.substr(0, 1);
        if (d.size() > 1)
            s += separator + d.substr(1);
        s += "E" + std::to_string(e - 1);
    }
    return s;
}

void Check(double v, char separator)
{
    const QChar sep = QChar::fromLatin1(separator);
    const QString text = text::FormatNumber(v, sep);
    const std::string want = Layout(v, separator);
    if (Utf8(text) != want)
        Fault("differs from the reference text " + want, text);

    // Read back as a field is read. Only the few doubles within a half unit
    // of the 15th digit below the largest double write a text above the
    // double range ("1,79769313486232E308"), which overflows when stored.
    const Digits r = Reference15(std::fabs(v));
    const bool aboveRange = r.digits == "179769313486232" && r.exponent == 309;
    try {
        const double back = model::StoreDouble(text::ParseNumber(text, sep));
        if (aboveRange)
            Fault("a text above the double range was stored", text);
        if (text::FormatNumber(back, sep) != text)
            Fault("the text read back writes another text", text);
    } catch (const model::ModelError& e) {
        if (!aboveRange || e.kind() != model::ModelErrorKind::Overflow)
            Fault(std::string("reading the text back failed: ") + e.what(), text);
    } catch (const text::ConversionError& e) {
        Fault(std::string("the written text does not read: ") + e.what(), text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    std::uint64_t bits;
    std::memcpy(&bits, data, sizeof bits);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v))
        return 0;  // the model never hands these on
    Check(v, ',');
    Check(v, '.');
    return 0;
}
