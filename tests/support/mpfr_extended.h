// SPDX-License-Identifier: GPL-3.0-or-later
// An independent reading of decimal texts, for tests and fuzzing: MPFR
// rounds the text to the nearest value of the x87 extended format.
#pragma once

#include <mpfr.h>

#include <string>

// text ('.' and 'e') rounded to the nearest x87 extended value (64-bit
// mantissa, its exponent range and denormals); an infinity when beyond the
// range.
inline long double MpfrExtended(const std::string& text)
{
    const mpfr_exp_t oldMin = mpfr_get_emin(), oldMax = mpfr_get_emax();
    mpfr_set_emin(-16444);  // 2^-16445, the smallest denormal, is 0.5 × 2^-16444
    mpfr_set_emax(16384);
    mpfr_t x;
    mpfr_init2(x, 64);
    int t = mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    t = mpfr_check_range(x, t, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
    const long double v = mpfr_get_ld(x, MPFR_RNDN);
    mpfr_clear(x);
    mpfr_set_emin(oldMin);
    mpfr_set_emax(oldMax);
    return v;
}
