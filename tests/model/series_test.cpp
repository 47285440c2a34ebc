// SPDX-License-Identifier: GPL-3.0-or-later
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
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

TEST(ComputeBSweep, TenPointsAtTheDoublesNearestToTenths)
{
    for (const double a : {1.0, 1e300, 0.001}) {
        SCOPED_TRACE(testing::Message() << "a = " << a);
        const Emitted got = BSweep(a, 4.0);
        EXPECT_FALSE(got.error);
        ASSERT_EQ(got.points.size(), 10u);
        const std::vector<double> ys = Sweep(a, 4.0, false);
        for (int i = 1; i <= 10; ++i) {
            EXPECT_EQ(got.points[i - 1].x, i / 10.0) << i;  // double division: the nearest double
            EXPECT_EQ(got.points[i - 1].y, ys[i - 1]) << i;
        }
    }
}

TEST(ComputeBSweep, PassesTheExponentAtExtendedPrecision)
{
    // With a = 1e300 the logarithm is large enough that the 1e-18 between
    // i/10 and its double shows in the population.
    const std::vector<double> extended = Sweep(1e300, 4.0, false);
    const std::vector<double> rounded = Sweep(1e300, 4.0, true);
    ASSERT_NE(extended, rounded) << "the fixture no longer tells the two apart";
    const Emitted got = BSweep(1e300, 4.0);
    ASSERT_EQ(got.points.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got.points[i].y, extended[i]) << i;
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
