// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view's picture for one tick: the circle count from the
// population, the white area, and the circles painted (paint), against
// painting every circle in order (paintForward) in the same run.
//
//   tick_bench --benchmark_counters_tabular=true
//
// Tick/<count>: tick_ms is paint's tick, baseline_ms the same tick painted in
// order, measured where that takes at most a few milliseconds, else
// estimated (estimated = 1) from the cost per circle of painting in order;
// speedup = baseline_ms / tick_ms.
// SwitchPoint/<count>: both ways alone, to place DotPicture::ForwardLimit;
// speedup > 1 where painting backwards is the faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "model/animation.h"
#include "model/dot_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
using model::DotPicture;
using model::DotRandom;

// The population whose DotCount is count, or the largest one below 2^63
// for counts no double reaches (2^63 - 1 itself: the nearest double is
// 2^63, whose count is out of range).
double PopulationFor(std::int64_t count)
{
    const double population = static_cast<double>(count);
    return population < 0x1p63 ? population : std::nextafter(0x1p63, 0.0);
}

using Paint = void (DotPicture::*)(DotRandom&, std::int64_t);

// One tick's picture; returns the count painted.
std::int64_t PaintTick(DotPicture& picture, DotRandom& rng, double population, Paint paint)
{
    const std::int64_t count = model::DotCount(population);
    picture.clear();
    (picture.*paint)(rng, count);
    return count;
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best of a few timed ticks, in milliseconds.
double BestTick(DotPicture& picture, std::uint32_t seed, double population, Paint paint,
                int repeats)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repeats; ++i) {
        DotRandom rng(seed);
        const auto start = Clock::now();
        PaintTick(picture, rng, population, paint);
        benchmark::DoNotOptimize(picture.bits());
        best = std::min(best, MillisecondsSince(start));
    }
    return best;
}

// Painting in order costs the same for every circle; measured over a
// million circles.
double ForwardMillisecondsPerCircle(DotPicture& picture)
{
    constexpr std::int64_t Sample = 1'000'000;
    return BestTick(picture, 0u, static_cast<double>(Sample), &DotPicture::paintForward, 5)
        / Sample;
}

// Baselines are measured up to this count (about 4 ms), estimated above.
constexpr std::int64_t MeasuredBaseline = 1'000'000;

void Tick(benchmark::State& state, std::uint32_t seed)
{
    const double population = PopulationFor(state.range(0));
    auto picture = std::make_unique<DotPicture>();
    std::int64_t count = 0;
    double total = 0;
    for (auto _ : state) {
        DotRandom rng(seed);
        const auto start = Clock::now();
        count = PaintTick(*picture, rng, population, &DotPicture::paint);
        benchmark::DoNotOptimize(picture->bits());
        total += MillisecondsSince(start);
    }
    const double tickMs = total / static_cast<double>(state.iterations());

    const bool estimated = count > MeasuredBaseline;
    const double baselineMs = estimated
        ? ForwardMillisecondsPerCircle(*picture) * static_cast<double>(count)
        : BestTick(*picture, seed, population, &DotPicture::paintForward, 10);

    state.counters["count"] = static_cast<double>(count);
    state.counters["tick_ms"] = tickMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["estimated"] = estimated ? 1 : 0;
    state.counters["speedup"] = baselineMs / tickMs;
}

void TickFromStart(benchmark::State& state)
{
    Tick(state, 0u);
}

// From seed 1 the pixel (0, 0) waits 781 854 circles between two circles
// that touch it, the longest such gap of any pixel from either parity of
// seed; a run that ends just before the second makes the walk back the
// longest there is.
void TickLongestWalk(benchmark::State& state)
{
    Tick(state, 1u);
}

void SwitchPoint(benchmark::State& state)
{
    const std::int64_t count = state.range(0);
    const double population = static_cast<double>(count);
    auto picture = std::make_unique<DotPicture>();
    double total = 0;
    for (auto _ : state) {
        DotRandom rng(0u);
        const auto start = Clock::now();
        PaintTick(*picture, rng, population, &DotPicture::paintBackward);
        benchmark::DoNotOptimize(picture->bits());
        total += MillisecondsSince(start);
    }
    const double backwardMs = total / static_cast<double>(state.iterations());
    const double forwardMs = BestTick(*picture, 0u, population, &DotPicture::paintForward, 20);
    state.counters["backward_ms"] = backwardMs;
    state.counters["forward_ms"] = forwardMs;
    state.counters["speedup"] = forwardMs / backwardMs;
}

constexpr std::int64_t Two = 2;

BENCHMARK(TickFromStart)
    ->Arg(59049)  // 3^10, where the starting values settle
    ->Arg(1'000'000)
    ->Arg(1'000'000'000)
    ->Arg(Two << 30)  // 2^31, the circles' period
    ->Arg(Two << 61)  // 2^62
    ->Arg(std::numeric_limits<std::int64_t>::max())
    ->Unit(benchmark::kMillisecond);

BENCHMARK(TickLongestWalk)->Arg(719'557'360)->Unit(benchmark::kMillisecond);

BENCHMARK(SwitchPoint)
    ->Arg(32768)
    ->Arg(49152)
    ->Arg(65536)
    ->Arg(81920)
    ->Arg(98304)
    ->Arg(131072)
    ->Arg(262144)
    ->Unit(benchmark::kMillisecond);

}  // namespace
