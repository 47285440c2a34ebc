// SPDX-License-Identifier: GPL-3.0-or-later
// MPFR set up as the x87 extended format, for tests and fuzzing: 64-bit
// precision over the extended exponent range, denormals emulated with
// mpfr_subnormalize, and an independent reading of decimal texts.
#pragma once

#include <mpfr.h>

#include <string>

// MPFR's exponent is that of a mantissa in [1/2, 1): the largest extended
// value is below 2^16384, the smallest denormal, 2^-16445, is 0.5 × 2^-16444.
constexpr mpfr_exp_t ExtendedEmax = 16384;
constexpr mpfr_exp_t ExtendedEmin = -16444;

// Switches this thread's MPFR to the extended exponent range for a scope.
class ExtendedRange
{
public:
    ExtendedRange()
        : emin_(mpfr_get_emin())
        , emax_(mpfr_get_emax())
    {
        mpfr_set_emin(ExtendedEmin);
        mpfr_set_emax(ExtendedEmax);
    }
    ExtendedRange(const ExtendedRange&) = delete;
    ExtendedRange& operator=(const ExtendedRange&) = delete;
    ~ExtendedRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }

private:
    mpfr_exp_t emin_, emax_;
};

// text ('.' and 'e') rounded to the nearest x87 extended value; an infinity
// when beyond the range.
inline long double MpfrExtended(const std::string& text)
{
    const ExtendedRange range;
    mpfr_t x;
    mpfr_init2(x, 64);
    int t = mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    t = mpfr_check_range(x, t, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
    const long double v = mpfr_get_ld(x, MPFR_RNDN);
    mpfr_clear(x);
    return v;
}
