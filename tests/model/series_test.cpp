// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

using model::ModelError;
using model::ModelErrorKind;
using model::Point;

// The points a series emitted, and the error that ended it, if any.
struct Emitted
{
    std::vector<Point> points;
    std::optional<ModelErrorKind> error;
};

template <class Compute>
Emitted Collect(Compute compute)
{
    Emitted out;
    try {
        compute([&](Point p) { out.points.push_back(p); });
    } catch (const ModelError& e) {
        out.error = e.kind();
    }
    return out;
}

Emitted TimeSeries(std::int32_t n, double a, double b, double R)
{
    return Collect([&](auto sink) { model::ComputeTimeSeries(n, a, b, R, sink); });
}

Emitted BSweep(double a, double R)
{
    return Collect([&](auto sink) { model::ComputeBSweep(a, R, sink); });
}

// ---------------------------------------------------------------------------
// The time series.

TEST(ComputeTimeSeries, EmitsExactlyNPointsFromOneHundred)
{
    const struct
    {
        std::int32_t n;
        double a, b, R;
        std::size_t count;
    } rows[] = {
        {0, 1.0, 0.1, 4.0, 0},
        {-1, 1.0, 0.1, 4.0, 0},
        {std::numeric_limits<std::int32_t>::min(), 1.0, 0.1, 4.0, 0},
        // No generation runs at all for n <= 0, so failing parameters are quiet.
        {0, -1.0, 0.1, 4.0, 0},
        {1, 1.0, 0.1, 4.0, 1},
        {2, 1.0, 0.1, 4.0, 2},
        {500, 1.0, 0.1, 4.0, 500},
        {37, 0.5, 2.0, 3.0, 37},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "n = " << row.n << ", a = " << row.a << ", b = " << row.b);
        const Emitted got = TimeSeries(row.n, row.a, row.b, row.R);
        EXPECT_FALSE(got.error);
        ASSERT_EQ(got.points.size(), row.count);
        // Point t carries the population after t - 1 generations.
        double N = model::InitialPopulation;
        for (std::size_t i = 0; i < got.points.size(); ++i) {
            EXPECT_EQ(got.points[i].x, static_cast<double>(i + 1));
            EXPECT_EQ(got.points[i].y, N) << "point " << i + 1;
            N = model::NextPopulation(N, row.a, row.b, row.R);
        }
    }
}

TEST(ComputeTimeSeries, StartingParametersRiseTowardsTheFixedPoint)
{
    const Emitted got = TimeSeries(600, 1.0, 0.1, 4.0);
    ASSERT_EQ(got.points.size(), 600u);
    EXPECT_EQ(got.points[0].y, 100.0);
    EXPECT_GT(got.points[1].y, 154.7);
    EXPECT_LT(got.points[1].y, 154.8);
    EXPECT_GT(got.points[2].y, 233.0);
    EXPECT_LT(got.points[2].y, 233.1);
    for (std::size_t i = 1; i < got.points.size(); ++i)
        EXPECT_GE(got.points[i].y, got.points[i - 1].y) << "point " << i + 1;
    EXPECT_NEAR(got.points.back().y, 59049.0, 59049.0 * 1e-12);  // 3^10
}

TEST(ComputeTimeSeries, AnErrorLeavesTheEarlierPoints)
{
    const struct
    {
        const char* what;
        std::int32_t n;
        double a, b, R;
        ModelErrorKind kind;
        std::size_t count;  // 0: some, all finite
    } rows[] = {
        // The generation after the only point still runs, and fails.
        {"n = 1, first generation fails", 1, -1.0, 0.1, 4.0, ModelErrorKind::InvalidOperation, 1},
        {"first generation fails", 10, -1.0, 0.1, 4.0, ModelErrorKind::InvalidOperation, 1},
        {"unbounded growth overflows", 100000, 1.0, -1.0, 4.0, ModelErrorKind::Overflow, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Emitted got = TimeSeries(row.n, row.a, row.b, row.R);
        ASSERT_TRUE(got.error);
        EXPECT_EQ(*got.error, row.kind);
        ASSERT_FALSE(got.points.empty());
        EXPECT_EQ(got.points[0].x, 1.0);
        EXPECT_EQ(got.points[0].y, 100.0);
        if (row.count != 0)
            EXPECT_EQ(got.points.size(), row.count);
        else
            EXPECT_LT(got.points.size(), static_cast<std::size_t>(row.n));
        for (const Point& p : got.points)
            EXPECT_TRUE(std::isfinite(p.y));
        // The point before the failure is the last one; its generation fails.
        EXPECT_THROW(model::NextPopulation(got.points.back().y, row.a, row.b, row.R), ModelError);
    }
}

// ---------------------------------------------------------------------------
// The time series that stops at its first cycle.

// The series as ComputeTimeSeriesUntilCycle hands it over, expanded: the
// points emitted, then the last `period` of them over and over up to n.
struct UntilCycle
{
    Emitted emitted;
    std::int64_t period = 0;  // 0: repeat was not called

    std::vector<Point> expanded(std::int32_t n) const
    {
        std::vector<Point> points = emitted.points;
        if (period == 0)
            return points;
        for (std::int64_t t = std::ssize(points) + 1; t <= n; ++t)
            points.push_back({double(t), points[std::size_t(t - 1 - period)].y});
        return points;
    }
};

UntilCycle TimeSeriesUntilCycle(std::int32_t n, double a, double b, double R)
{
    UntilCycle got;
    int calls = 0;
    got.emitted = Collect([&](auto sink) {
        model::ComputeTimeSeriesUntilCycle(n, a, b, R, sink, [&](std::int64_t period) {
            got.period = period;
            ++calls;
        });
    });
    EXPECT_LE(calls, 1);
    return got;
}

// The first generation whose population came before, bit for bit: its tail
// (the generations before the cycle) and its period, found the plain way;
// none when the series fails or does not repeat within limit.
struct Cycle
{
    std::int64_t tail = -1, period = -1;
};
Cycle FindCycle(double a, double b, double R, std::int64_t limit)
{
    std::map<std::uint64_t, std::int64_t> seen;
    double N = model::InitialPopulation;
    for (std::int64_t t = 0; t < limit; ++t) {
        const auto [at, fresh] = seen.emplace(std::bit_cast<std::uint64_t>(N), t);
        if (!fresh)
            return {at->second, t - at->second};
        try {
            N = model::NextPopulation(N, a, b, R);
        } catch (const ModelError&) {
            break;
        }
    }
    return {};
}

bool SameBits(const std::vector<Point>& got, const std::vector<Point>& want)
{
    return std::equal(
        got.begin(), got.end(), want.begin(), want.end(), [](const Point& p, const Point& q) {
            return std::bit_cast<std::uint64_t>(p.x) == std::bit_cast<std::uint64_t>(q.x)
                && std::bit_cast<std::uint64_t>(p.y) == std::bit_cast<std::uint64_t>(q.y);
        });
}

TEST(ComputeTimeSeriesUntilCycle, SameSeriesAsComputingEveryPoint)
{
    const struct
    {
        const char* what;
        double a, b, R;
    } rows[] = {
        {"starting values: a fixed point after about 500", 1.0, 0.1, 4.0},
        {"b = 1: the fixed point 3", 1.0, 1.0, 4.0},
        {"period 2", 1.0, 2.0, 4.0},
        {"period 3", 1.0, 5.0, 3.0},
        {"period 12", 0.001, 4.0, 10.0},
        {"tail 0: 100 is the fixed point", 0.01, 1.0, 2.0},
        {"tail 1: 0 from the first generation", 1.0, 0.1, 0.0},
        // -0, +0, -0, …: equal as values, a cycle of two as bits.
        {"signed zeros", 0.0, 1.0, -0.0},
        {"never repeats: chaotic", 1.0, 10.5, 20.0},
        {"fails before it repeats", 1.0, -1.0, 4.0},
    };
    for (const auto& row : rows) {
        const Cycle cycle = FindCycle(row.a, row.b, row.R, 20000);
        // Short of the cycle, just at it, just past it, and far beyond.
        std::vector<std::int32_t> lengths {1, 2, 5000};
        if (cycle.period > 0) {
            const std::int32_t found
                = std::int32_t(2 * std::max(cycle.tail, cycle.period) + cycle.period);
            for (std::int32_t n : {found - 1, found, found + 1, found + 2})
                if (n > 0)
                    lengths.push_back(n);
        }
        for (const std::int32_t n : lengths) {
            SCOPED_TRACE(testing::Message() << row.what << ", n = " << n);
            const Emitted want = TimeSeries(n, row.a, row.b, row.R);
            const UntilCycle got = TimeSeriesUntilCycle(n, row.a, row.b, row.R);
            EXPECT_EQ(got.emitted.error, want.error);
            EXPECT_TRUE(SameBits(got.expanded(n), want.points));
            if (got.period != 0) {
                // Fewer than n emitted, the last period of them one cycle.
                EXPECT_LT(std::ssize(got.emitted.points), n);
                EXPECT_EQ(got.period, cycle.period);
            }
            // Seen within Brent's bound, whenever n reaches it.
            if (cycle.period > 0 && !want.error) {
                const std::int64_t bound
                    = 2 * std::max(cycle.tail, cycle.period) + cycle.period + 1;
                EXPECT_LE(std::ssize(got.emitted.points), std::min<std::int64_t>(n, bound));
            }
        }
    }
}

// Stopped before any generation and taken up again from where it stood, as
// often as it is stopped (around Brent's saves at powers of two too), the
// series is the one computed in one go: the same points, cycle and failure.
TEST(ComputeTimeSeriesUntilCycle, StoppedAndTakenUpAgainIsTheSameSeries)
{
    const struct
    {
        const char* what;
        double a, b, R;
        std::int32_t n;
    } rows[] = {
        {"starting values", 1.0, 0.1, 4.0, 5000},
        {"period 12", 0.001, 4.0, 10.0, 100000},
        {"signed zeros", 0.0, 1.0, -0.0, 100},
        {"never repeats", 1.0, 10.5, 20.0, 5000},
        {"fails before it repeats", 1.0, -1.0, 4.0, 5000},
        {"empty", 1.0, 0.1, 4.0, 0},
    };
    const std::set<std::int64_t> stops {0, 1, 2, 3, 31, 32, 33, 511, 512, 513, 1000, 2047, 4999};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const UntilCycle want = TimeSeriesUntilCycle(row.n, row.a, row.b, row.R);
        UntilCycle got;
        model::SeriesProgress at;
        std::set<std::int64_t> stopped;
        const auto sink = [&](Point p) { got.emitted.points.push_back(p); };
        const auto repeat = [&](std::int64_t period) { got.period = period; };
        // Stops once at each of stops, before the point after it.
        const auto stop = [&] {
            const std::int64_t emitted = std::ssize(got.emitted.points);
            return stops.contains(emitted) && stopped.insert(emitted).second;
        };
        try {
            while (!model::ComputeTimeSeriesUntilCycle(at, row.n, row.a, row.b, row.R, sink, repeat,
                                                       stop)) {
                EXPECT_EQ(at.emitted, std::ssize(got.emitted.points));
            }
        } catch (const ModelError& e) {
            got.emitted.error = e.kind();
        }
        EXPECT_FALSE(stopped.empty() && row.n > 1);
        EXPECT_EQ(got.emitted.error, want.emitted.error);
        EXPECT_EQ(got.period, want.period);
        EXPECT_TRUE(SameBits(got.emitted.points, want.emitted.points));
    }
}

TEST(ComputeTimeSeriesUntilCycle, TheLongestSeriesOfAPeriodicTrajectory)
{
    const UntilCycle got
        = TimeSeriesUntilCycle(std::numeric_limits<std::int32_t>::max(), 0.001, 4.0, 10.0);
    EXPECT_FALSE(got.emitted.error);
    EXPECT_EQ(got.period, 12);
    EXPECT_LT(got.emitted.points.size(), 5000u);
}

// ---------------------------------------------------------------------------
// The b-sweep.

// The same trajectory computed here, with the exponent either at extended
// precision (as the sweep must pass it) or first rounded to double.
std::vector<double> Sweep(double a, double R, bool roundExponent)
{
    std::vector<double> ys;
    double N = model::InitialPopulation;
    for (int i = 1; i <= 10; ++i) {
        ys.push_back(N);
        long double e = static_cast<long double>(i) / 10.0L;
        if (roundExponent)
            e = static_cast<double>(e);
        N = model::NextPopulation(N, a, e, R);
    }
    return ys;
}

TEST(ComputeBSweep, PassesTheExponentAtExtendedPrecision)
{
    // With a = 1e300 the logarithm is large enough that the 1e-18 between
    // i/10 and its double shows in the population.
    const std::vector<double> extended = Sweep(1e300, 4.0, false);
    const std::vector<double> rounded = Sweep(1e300, 4.0, true);
    ASSERT_NE(extended, rounded) << "the fixture no longer tells the two apart";
    const Emitted got = BSweep(1e300, 4.0);
    EXPECT_FALSE(got.error);
    ASSERT_EQ(got.points.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(got.points[i].x, (i + 1) / 10.0) << i;  // the double nearest to the tenth
        EXPECT_EQ(got.points[i].y, extended[i]) << i;
    }
}

TEST(ComputeBSweep, StartingParameters)
{
    const Emitted got = BSweep(1.0, 4.0);
    ASSERT_EQ(got.points.size(), 10u);
    EXPECT_EQ(got.points[0].y, 100.0);
    // The exponent of the first generation is 0.1, as in the time series.
    EXPECT_EQ(got.points[1].y, TimeSeries(2, 1.0, 0.1, 4.0).points[1].y);
    EXPECT_GT(got.points[1].y, 154.7);
    EXPECT_LT(got.points[1].y, 154.8);
    EXPECT_GT(got.points[2].y, 165.4);
    EXPECT_LT(got.points[2].y, 165.5);
}

TEST(ComputeBSweep, AnErrorLeavesTheEarlierPoints)
{
    const struct
    {
        const char* what;
        double a, R;
        ModelErrorKind kind;
        std::size_t count;
    } rows[] = {
        {"first generation fails", -1.0, 4.0, ModelErrorKind::InvalidOperation, 1},
        // (a N)^b is about 1e-30, so N' = 100 R = 1e309 does not fit a double.
        {"store overflows", 1e-300, 1e307, ModelErrorKind::Overflow, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Emitted got = BSweep(row.a, row.R);
        ASSERT_TRUE(got.error);
        EXPECT_EQ(*got.error, row.kind);
        ASSERT_EQ(got.points.size(), row.count);
        EXPECT_EQ(got.points[0].x, 0.1);
        EXPECT_EQ(got.points[0].y, 100.0);
    }
}

}  // namespace
