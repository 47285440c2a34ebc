// SPDX-License-Identifier: GPL-3.0-or-later
// The population recurrence N' = R·N / (1 + (a·N)^b) and its arithmetic.
//
// Every intermediate of a step is an x87 extended value (64-bit mantissa,
// round to nearest, ties to even; the logarithm and exponential correctly
// rounded too, extended_log_exp.h); a result becomes a double only where it
// is stored. Overflow, invalid operation and division by zero end the
// computation with a ModelError at the operation that raised them; underflow
// and inexact results pass silently, so no value here is ever an infinity or
// a NaN. Arguments are finite, as every model value is.
//
// The logarithm and exponential raise their errors themselves; the others
// are read from the floating-point status flags. A call that finds
// an error flag set (its own, or one left by other code) clears the invalid,
// division-by-zero and overflow flags of both the x87 unit and SSE.
#pragma once

#include "model/model_error.h"

namespace model {

// x^y at extended precision, by the first rule that applies:
//   y == 0                        -> 1 (also 0^0)
//   x == 0, y > 0                 -> 0
//   y integral, |y| <= 2147483647 -> repeated squaring (negative x allowed)
//   otherwise                     -> e^(y·ln x)
// Examples: ModelPower(-2, 2) == 4; ModelPower(-2, 0.1) throws
// InvalidOperation; ModelPower(0, -1) throws DivisionByZero.
long double ModelPower(long double x, long double y);

// One generation: R·N / (1 + (a·N)^b), rounded to double once at the end.
// Example: NextPopulation(100, 1, 0.1L, 4) lies between 154.7 and 154.8.
double NextPopulation(double N, double a, long double b, double R);

// Rounds an extended value to the nearest double; a value beyond the double
// range throws Overflow. The one place where a value is stored as a double.
double StoreDouble(long double v);

}  // namespace model
