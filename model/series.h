// SPDX-License-Identifier: GPL-3.0-or-later
// The points of the two charts: population over time, and population over a
// b that steps from 0.1 to 1.0.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>

#include "model/recurrence.h"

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

// Where a series computed by ComputeTimeSeriesUntilCycle stands between two
// generations: the points emitted so far, the y of the next one, and the
// population its look for a cycle compares with. A series stopped and taken
// up again from here goes on exactly as one computed without a stop.
struct SeriesProgress
{
    std::int64_t emitted = 0;
    double N = InitialPopulation;
    std::uint64_t saved = std::bit_cast<std::uint64_t>(InitialPopulation);
    std::int64_t savedAt = 0;
    std::int64_t nextSave = 1;
};

// ComputeTimeSeries that stops computing once the series repeats itself.
// NextPopulation depends on N alone, so when a population comes back bit for
// bit (compared as bits: +0 and -0 lead on differently) every point after it
// is known. Emits the points as ComputeTimeSeries does until the last
// `period` points emitted are one full cycle, with fewer than n points
// emitted; then calls repeat(period), meaning "the last period points repeat
// until there are n", and returns. A series that does not repeat within n
// points ends exactly as ComputeTimeSeries: n points, the generation after
// them evaluated, any failure thrown where it arises. The values of a cycle
// have all been computed once without failing, so no failure is lost.
//
// The cycle is found by Brent's method: each population is compared with the
// one saved at the last power of two of generations, so a cycle of period p
// entered after m generations is seen within 2·max(m, p) + p generations.
// Example: a = 1, b = 1, R = 4 settles on 3 by generation 27 and is seen
// there at generation 33, compared with the 3 saved at generation 32: the
// points (1, 100) … (33, 3) are emitted, then repeat(1).
//
// This form goes on from `at` and asks stop() before each point: once it
// says true, returns false with `at` where the series stands, to be taken up
// again by another call (on any thread: the model keeps no state). Returns
// true once the series has ended as above. stop() is asked often, so it
// should be cheap: an atomic flag, or a clock read every so many calls.
template <class Sink, class Repeat, class Stop>
requires std::invocable<Sink&, Point> && std::invocable<Repeat&,
                                                        std::int64_t> && std::predicate<Stop&>
bool ComputeTimeSeriesUntilCycle(SeriesProgress& at, std::int32_t n, double a, double b, double R,
                                 Sink&& sink, Repeat&& repeat, Stop&& stop)
{
    // Kept in locals, so the loop runs in registers; at is written back
    // when it stops. A failure leaves it at the start of this call.
    double N = at.N;
    std::uint64_t saved = at.saved;
    std::int64_t savedAt = at.savedAt;
    std::int64_t nextSave = at.nextSave;
    for (std::int64_t t = at.emitted + 1; t <= n; ++t) {
        if (stop()) {
            at = {t - 1, N, saved, savedAt, nextSave};
            return false;
        }
        sink(Point {static_cast<double>(t), N});
        N = NextPopulation(N, a, b, R);
        // N is now the population after t generations, the y of point t + 1.
        if (std::bit_cast<std::uint64_t>(N) == saved) {
            if (t < n)
                repeat(t - savedAt);
            at = {t, N, saved, savedAt, nextSave};
            return true;
        }
        if (t == nextSave) {
            saved = std::bit_cast<std::uint64_t>(N);
            savedAt = t;
            nextSave *= 2;
        }
    }
    at = {std::max<std::int64_t>(n, at.emitted), N, saved, savedAt, nextSave};
    return true;
}

template <class Sink, class Repeat>
requires std::invocable<Sink&, Point> && std::invocable<Repeat&, std::int64_t>
void ComputeTimeSeriesUntilCycle(std::int32_t n, double a, double b, double R, Sink&& sink,
                                 Repeat&& repeat)
{
    SeriesProgress at;
    ComputeTimeSeriesUntilCycle(at, n, a, b, R, sink, repeat, [] { return false; });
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
