// SPDX-License-Identifier: GPL-3.0-or-later
// The natural logarithm and exponential of x87 extended values, correctly
// rounded: each result is the exact value rounded to nearest (ties to even)
// in the extended format, with its exponent range and denormals, so it is
// the same bit for bit on every machine and with every C library.
//
// Errors are raised as ModelError:
//   ExtendedLog  x < 0 -> InvalidOperation, x = ±0 -> DivisionByZero
//   ExtendedExp  a result beyond the extended range -> Overflow; a result
//                too small becomes a denormal or 0, silently
// Neither leaves an invalid, division-by-zero or overflow flag set, so a
// caller's flag test after them sees only its own operations.
//
// Examples: ExtendedLog(1) == 0; ExtendedExp(0) == 1;
// ExtendedLog(2) == 0xb.17217f7d1cf79acp-4L (ln 2 rounded to 64 bits).
//
// Both are safe to call from several threads at once.
#pragma once

#include <cstdint>

#include "model/model_error.h"

namespace model {

long double ExtendedLog(long double x);
long double ExtendedExp(long double y);

namespace detail {

// The slow phase behind both: MPFR at 64 bits over the extended exponent
// range, for the rare arguments where the fast phase cannot tell the
// rounding. Same contract as the functions above; for tests.
long double SlowLog(long double x);
long double SlowExp(long double y);

// The fast phase's result before rounding: the exact value lies within
// bound·2^scale of (hi + lo)·2^scale. For tests of the error bounds.
struct Approximation
{
    long double hi, lo, bound;
    int scale;
};
// x > 0 and finite.
Approximation LogApproximation(long double x);
// -11400 < y < 11357 and |y| >= 2^-66.
Approximation ExpApproximation(long double y);

// How many times the slow phase has run in this process, all threads.
std::uint64_t SlowPhaseCalls();

}  // namespace detail

}  // namespace model
