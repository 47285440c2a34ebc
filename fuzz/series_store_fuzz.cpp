// SPDX-License-Identifier: GPL-3.0-or-later
// The time chart's series store as the window fills it (a trajectory, its
// cycle repeated instead of stored) against a plain run that stores every
// point: for any a, b, R and n up to a few hundred thousand, the points, the
// extremes of any run, the bounds of any x and the sampling of any view
// agree bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "chart/series_store.h"
#include "model/recurrence.h"
#include "model/series.h"

using chart::SeriesStore;

namespace {

// What the input made, for the report of a failure.
char context[256];

[[noreturn]] void Fail(const char* what, long long at = -1)
{
    std::fprintf(stderr, "%s (at %lld) with %s\n", what, at, context);
    std::abort();
}

bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool Same(const SeriesStore::Extremes& a, const SeriesStore::Extremes& b)
{
    return Same(a.min, b.min) && Same(a.max, b.max);
}

bool Same(const std::vector<SeriesStore::Point>& a, const std::vector<SeriesStore::Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i].x, b[i].x) || !Same(a[i].y, b[i].y))
            return false;
    return true;
}

double Parameter(FuzzedDataProvider& in, double low, double high)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        // The values a class tries: round numbers and tenths.
        return double(in.ConsumeIntegralInRange(0, int(high * 10))) / 10;
    case 1:
        return in.ConsumeFloatingPointInRange(low, high);
    case 2: {
        const double v = in.ConsumeFloatingPoint<double>();
        return std::isfinite(v) ? v : 1.0;
    }
    default:
        return in.PickValueInArray({0.0, 1.0, 4.0, 0.1, 2.5, 10.0, 1e-300, 1e300});
    }
}

// An x a query may ask about: a point's own, between two, or beyond.
double AnX(FuzzedDataProvider& in, qsizetype n)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return double(in.ConsumeIntegralInRange<qsizetype>(-2, n + 2));
    case 1:
        return double(in.ConsumeIntegralInRange<qsizetype>(0, n + 1)) + 0.5;
    case 2:
        return in.PickValueInArray({-std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::infinity(), 0.0, -0.0,
                                    std::numeric_limits<double>::max()});
    default:
        return in.ConsumeFloatingPointInRange(-1.0, double(n) + 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    double a = Parameter(in, 0, 10);
    double b = Parameter(in, 0, 10);
    double R = Parameter(in, 0, 100);
    if (in.ConsumeBool()) {
        // Parameters whose series settle on a fixed point or a cycle, early
        // or late, so the repeats are exercised as often as the rest.
        struct Settling
        {
            double a, b, R;
        };
        const Settling s = in.PickValueInArray<Settling>({{1, 1, 4},
                                                          {1, 0.1, 4},
                                                          {0, 1, 1},
                                                          {1, 1, 0},
                                                          {0.01, 4, 2.5},
                                                          {0.01, 5, 3},
                                                          {0.001, 8, 4},
                                                          {1, 2, 1.5},
                                                          {0.1, 3, 9}});
        a = s.a;
        b = s.b;
        R = s.R;
    }
    // Mostly short runs, now and then one of a few hundred thousand.
    const int bits = in.ConsumeIntegralInRange(0, 18);
    const std::int32_t n = in.ConsumeIntegralInRange<std::int32_t>(1, std::int32_t(1) << bits);
    const bool inRuns = in.ConsumeBool();  // as the long calculation hands them over

    auto next = [a, b, R](double N) { return model::NextPopulation(N, a, b, R); };
    SeriesStore cyclic;
    cyclic.reset(next);
    std::vector<double> pending;
    const std::size_t runLength = std::size_t(in.ConsumeIntegralInRange(1, 5000));
    double pendingX = 1;
    // Now and then with its runs within blocks (first y, extremes) taken a
    // point at a time, as the worker hands them over.
    const bool withRuns = in.ConsumeBool();
    auto flush = [&] {
        if (!pending.empty() && withRuns) {
            std::vector<SeriesStore::Run> runs;
            const auto stored = qsizetype(pendingX) - 1;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                if (k == 0 || (stored + qsizetype(k)) % SeriesStore::BlockSize == 0)
                    runs.push_back({pending[k], {}});
                runs.back().extremes.take(SeriesStore::GapOrValue(pending[k]));
            }
            if (qsizetype(runs.size()) != SeriesStore::Runs(stored, qsizetype(pending.size())))
                Fail("the runs of a batch miscounted");
            cyclic.addTrajectory(pendingX, pending, runs);
        } else if (!pending.empty()) {
            cyclic.addTrajectory(pendingX, pending);
        }
        pendingX += double(pending.size());
        pending.clear();
    };
    std::int64_t period = 0;
    try {
        model::ComputeTimeSeriesUntilCycle(
            n, a, b, R,
            [&](model::Point p) {
                if (!inRuns) {
                    cyclic.add(p.x, std::isfinite(p.y) ? p.y : NAN);
                    return;
                }
                pending.push_back(p.y);
                if (pending.size() == runLength)
                    flush();
            },
            [&period](std::int64_t p) { period = p; });
    } catch (const model::ModelError&) { }
    flush();
    if (period > 0)
        cyclic.repeatLast(qsizetype(period), n);
    std::snprintf(context, sizeof context, "a %.17g, b %.17g, R %.17g, n %d, %s, period %lld", a, b,
                  R, n, inRuns ? "in runs" : "point by point", static_cast<long long>(period));

    SeriesStore plain;
    try {
        model::ComputeTimeSeries(
            n, a, b, R, [&](model::Point p) { plain.add(p.x, std::isfinite(p.y) ? p.y : NAN); });
    } catch (const model::ModelError&) { }

    const qsizetype count = plain.size();
    if (cyclic.size() != count)
        Fail("sizes differ", cyclic.size());
    std::vector<SeriesStore::Point> got, want;
    cyclic.read(0, count, got);
    plain.read(0, count, want);
    if (!Same(got, want))
        Fail("points differ");
    if (!Same(cyclic.xExtremes(), plain.xExtremes()))
        Fail("x extremes differ");
    if (!Same(cyclic.yExtremes(0, count), plain.yExtremes(0, count)))
        Fail("y extremes differ");

    for (int q = 0; q < 8 && in.remaining_bytes() > 0; ++q) {
        const qsizetype first = in.ConsumeIntegralInRange<qsizetype>(0, count);
        const qsizetype last = in.ConsumeIntegralInRange<qsizetype>(first, count);
        if (!Same(cyclic.yExtremes(first, last), plain.yExtremes(first, last))) {
            const SeriesStore::Extremes g = cyclic.yExtremes(first, last);
            const SeriesStore::Extremes w = plain.yExtremes(first, last);
            std::fprintf(stderr, "[%lld, %lld): %.17g..%.17g, not %.17g..%.17g\n",
                         static_cast<long long>(first), static_cast<long long>(last), g.min, g.max,
                         w.min, w.max);
            Fail("run extremes differ", first);
        }
        if (first < count
            && (!Same(cyclic.at(first).x, plain.at(first).x)
                || !Same(cyclic.at(first).y, plain.at(first).y)))
            Fail("a point differs", first);
        const double x = AnX(in, count);
        if (cyclic.lowerBound(x) != plain.lowerBound(x)
            || cyclic.upperBound(x) != plain.upperBound(x))
            Fail("bounds differ", first);

        // A view: any two xs, or a zoom down to the narrowest range kept.
        long double lower = AnX(in, count), upper = AnX(in, count);
        if (in.ConsumeBool())
            upper = lower + std::max(1.0L, std::fabs(lower)) * 0x1p-60L;
        if (upper < lower)
            std::swap(lower, upper);
        if (!std::isfinite(lower) || !std::isfinite(upper))
            continue;
        const int columns = in.ConsumeIntegralInRange(1, 3000);
        got.clear();
        want.clear();
        cyclic.sample(lower, upper, columns, got);
        plain.sample(lower, upper, columns, want);
        if (!Same(got, want))
            Fail("sampling differs", columns);
    }
    return 0;
}
