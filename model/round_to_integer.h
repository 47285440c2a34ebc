// SPDX-License-Identifier: GPL-3.0-or-later
// The x87 conversion of an extended value to an integer, for the model's own
// code (the recurrence's integer test, the exponential's reduction).
#pragma once

#include <cstdint>

namespace model {

// v rounded to an integer in the current rounding mode (nearest). The caller
// keeps |v| well inside the int64 range, so fistp raises nothing but inexact.
// Volatile so that it is never run ahead of the caller's range test: a value
// out of range raises invalid, and the recurrence's flag reads would take
// that flag for an error of the step. Where no such test comes first (the
// exponential) it costs nothing measurable in model_step_bench.
[[gnu::always_inline]] inline std::int64_t RoundToInteger(long double v)
{
    std::int64_t n;
    asm volatile("fistpll %0" : "=m"(n) : "t"(v) : "st");
    return n;
}

}  // namespace model
