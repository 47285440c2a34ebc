// SPDX-License-Identifier: GPL-3.0-or-later
// The points of the two charts: population over time, and population over a
// b that steps from 0.1 to 1.0.
#pragma once

#include <concepts>
#include <cstdint>

#include "recurrence.h"

namespace model {

// The population of the first point of both series.
inline constexpr double InitialPopulation = 100.0;

struct Point
{
    double x;
    double y;
};

// Emits (1, 100), (2, N1), … (n, N(n−1)): n points, each handed to the sink
// before the next generation is evaluated, so a ModelError leaves the earlier
// points emitted. One generation more is evaluated after the n-th point, and
// its failure is reported too. n <= 0 emits nothing.
template <class Sink>
requires std::invocable<Sink&, Point>
void ComputeTimeSeries(std::int32_t n, double a, double b, double R, Sink&& sink)
{
    double N = InitialPopulation;
    for (std::int64_t t = 1; t <= n; ++t) {
        sink(Point {static_cast<double>(t), N});
        N = NextPopulation(N, a, b, R);
    }
}

// One trajectory of ten generations with exponents 0.1, 0.2, … 1.0: emits
// (i/10, N) for i = 1 … 10, where N is the population after the generations
// with exponents 0.1 … (i−1)/10. The exponent i/10 is formed at extended
// precision and passed so; only the x of the point is rounded to double.
template <class Sink>
requires std::invocable<Sink&, Point>
void ComputeBSweep(double a, double R, Sink&& sink)
{
    double N = InitialPopulation;
    for (int i = 1; i <= 10; ++i) {
        const long double e = static_cast<long double>(i) / 10.0L;
        sink(Point {static_cast<double>(e), N});
        N = NextPopulation(N, a, e, R);
    }
}

}  // namespace model
