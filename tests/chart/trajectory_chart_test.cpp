// SPDX-License-Identifier: GPL-3.0-or-later
// A chart that keeps only checkpoints of a trajectory must show what a chart
// holding every point shows: the same points, the same extremes of any run,
// the same pixels at full scale and zoomed in, in far less memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QtTest>

#include "chart/line_chart.h"
#include "chart/line_chart_format.h"
#include "chart/series_store.h"
#include "tests/support/chart_test_support.h"

using chart::ChartSeparators;
using chart::FormatChartNumber;
using chart::LineChart;
using chart::SeriesStore;

namespace {

using chart_test::Drag;
using chart_test::RedPixels;
using chart_test::Settle;

using Next = std::function<double(double)>;

// Recurrences with different shapes: a chaotic one whose extremes sit
// anywhere, a slow rise, and one that overflows to a gap.
double Logistic(double y)
{
    return 3.9 * y * (1 - y);
}
double Rise(double y)
{
    return y + 1 / (1 + y);
}
double Doubling(double y)
{
    return 2 * y;
}

std::vector<double> Trajectory(const Next& next, double y0, qsizetype n)
{
    std::vector<double> ys;
    ys.reserve(std::size_t(n));
    double y = y0;
    for (qsizetype i = 0; i < n; ++i) {
        ys.push_back(y);
        y = next(y);
    }
    return ys;
}

bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Chart
{
    LineChart chart;
    Chart(const std::vector<double>& ys, const Next& next, bool trajectory)
    {
        chart.setSeparators(chart_test::SystemSeparators());
        chart.resize(297, 185);
        if (trajectory)
            chart.beginTrajectory(next);
        for (std::size_t i = 0; i < ys.size(); ++i)
            chart.append(double(i + 1), ys[i]);
        chart.show();
        Settle();
    }
    QImage image()
    {
        Settle();
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// A recurrence that runs through `tail` values and then a cycle of
// `period`, all distinct and in no order, so each range has its own
// extremes. values[k] is the k-th point's y until the cycle closes.
struct Cycle
{
    std::vector<double> values;
    qsizetype tail;
    Next next;

    Cycle(qsizetype tailLength, qsizetype period)
        : tail(tailLength)
    {
        auto successor = std::make_shared<std::map<double, double>>();
        for (qsizetype k = 0; k < tail + period; ++k)
            values.push_back(double((k * 7919) % 1009) - 300 + double(k) / 4096);
        for (std::size_t k = 0; k + 1 < values.size(); ++k)
            (*successor)[values[k]] = values[k + 1];
        (*successor)[values.back()] = values[std::size_t(tail)];
        next = [successor](double y) { return successor->at(y); };
    }
    qsizetype period() const { return qsizetype(values.size()) - tail; }
    double y(qsizetype i) const
    {
        return values[std::size_t(i < tail ? i : tail + (i - tail) % period())];
    }
};

}  // namespace

class TrajectoryChartTest : public QObject
{
    Q_OBJECT

private slots:
    void storeGivesTheKeptPoints_data();
    void storeGivesTheKeptPoints();
    void batchExtremesAreThePointsOwn_data();
    void batchExtremesAreThePointsOwn();
    void runExtremesGivenAreTaken();
    void storeMemoryIsBounded();
    void chartDrawsAsWithEveryPoint_data();
    void chartDrawsAsWithEveryPoint();
    void columnsShowTheirTrueRange();
    void zoomShowsTheTruePoints();
    void repeatsAnswerAsAppended_data();
    void repeatsAnswerAsAppended();
    void repeatedSignedZerosAnswerAsAppended();
    void repeatsDrawAsAppended_data();
    void repeatsDrawAsAppended();
    void repeatsReachTheLongestSeries();
    void brokenNextStaysInsideThePaint();
    void samplesEachColumnsTrueRange_data();
    void samplesEachColumnsTrueRange();
};

void TrajectoryChartTest::storeGivesTheKeptPoints_data()
{
    QTest::addColumn<int>("recurrence");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<qsizetype>("batch");  // 0: add() a point at a time
    // Counts round the block size and the levels above it.
    QTest::newRow("one point") << 0 << qsizetype(1) << qsizetype(0);
    QTest::newRow("one short of a block") << 0 << qsizetype(255) << qsizetype(0);
    QTest::newRow("one block") << 0 << qsizetype(256) << qsizetype(0);
    QTest::newRow("one past a block") << 0 << qsizetype(257) << qsizetype(0);
    QTest::newRow("past a second level") << 0 << qsizetype(256 * 256 + 300) << qsizetype(0);
    QTest::newRow("rising") << 1 << qsizetype(5000) << qsizetype(0);
    QTest::newRow("doubling into infinity") << 2 << qsizetype(1100) << qsizetype(0);
    // Batches that start and end inside blocks, fill one exactly, or span
    // many, as the worker hands them over.
    QTest::newRow("batches of one") << 0 << qsizetype(600) << qsizetype(1);
    QTest::newRow("batches inside blocks") << 0 << qsizetype(5000) << qsizetype(100);
    QTest::newRow("batches of a block") << 1 << qsizetype(5000) << qsizetype(256);
    QTest::newRow("batches past a second level")
        << 0 << qsizetype(256 * 256 + 300) << qsizetype(70001);
}

void TrajectoryChartTest::storeGivesTheKeptPoints()
{
    QFETCH(int, recurrence);
    QFETCH(qsizetype, n);
    QFETCH(qsizetype, batch);
    const Next next = recurrence == 0 ? Next(Logistic)
        : recurrence == 1             ? Next(Rise)
                                      : Next(Doubling);
    const std::vector<double> ys = Trajectory(next, recurrence == 0 ? 0.3 : 1.0, n);

    SeriesStore store;
    store.reset(next);
    if (batch == 0) {
        for (qsizetype i = 0; i < n; ++i)
            QCOMPARE(store.add(double(i + 7), ys[std::size_t(i)]), i);
    } else {
        for (qsizetype i = 0; i < n; i += batch) {
            const qsizetype count = std::min(batch, n - i);
            store.addTrajectory(double(i + 7),
                                std::span(ys).subspan(std::size_t(i), std::size_t(count)));
        }
    }
    QCOMPARE(store.size(), n);

    // Every point, recomputed bit for bit, one at a time and in runs.
    for (qsizetype i = 0; i < n; ++i) {
        const SeriesStore::Point p = store.at(i);
        QVERIFY2(p.x == double(i + 7) && Same(p.y, ys[std::size_t(i)]),
                 qPrintable(QString::number(i)));
    }
    std::vector<SeriesStore::Point> run;
    store.read(n / 3, n, run);
    QCOMPARE(qsizetype(run.size()), n - n / 3);
    for (std::size_t k = 0; k < run.size(); ++k)
        QVERIFY(Same(run[k].y, ys[std::size_t(n / 3) + k]));

    // The extremes of random runs against a plain scan (infinities count,
    // as the chart keeps them as values).
    std::mt19937_64 rng(42);
    for (int k = 0; k < 300; ++k) {
        qsizetype first = qsizetype(rng() % std::uint64_t(n));
        qsizetype last = qsizetype(rng() % std::uint64_t(n + 1));
        if (first > last)
            std::swap(first, last);
        const SeriesStore::Extremes e = store.yExtremes(first, last);
        if (first == last) {
            QVERIFY(e.empty());
            continue;
        }
        const auto [lo, hi] = std::minmax_element(ys.begin() + first, ys.begin() + last);
        QVERIFY2(e.min == *lo && e.max == *hi,
                 qPrintable(QString("[%1, %2)").arg(first).arg(last)));
    }

    // Where x values fall.
    QCOMPARE(store.lowerBound(7), qsizetype(0));
    QCOMPARE(store.lowerBound(7.5), qsizetype(1));
    QCOMPARE(store.upperBound(7), qsizetype(1));
    QCOMPARE(store.upperBound(double(n + 6)), n);
    QCOMPARE(store.lowerBound(double(n + 7)), n);
    QCOMPARE(store.lowerBound(-1e300), qsizetype(0));
}

void TrajectoryChartTest::batchExtremesAreThePointsOwn_data()
{
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<qsizetype>("batch");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pattern repeated over four whole blocks, taken in batches that start
    // in either lane of a pair and end with a single point.
    const std::vector<std::vector<double>> patterns = {
        {0.0, -0.0},
        {-0.0, 0.0},
        {0.0, 0.0, 0.0},
        {-0.0, -0.0, -0.0},
        {0.0, -1.0, -0.0},
        {-0.0, 1.0, 0.0},
        {nan, inf},
        {inf, -inf, nan},
        {nan, 2.5, -inf},
        {-0.0, nan, -0.0},
        {3.0, -inf, 0.0, 1e308, -1e308, 5e-324},
        // No zero and no infinity at an extreme: plain minima and maxima.
        {nan, 2.5, -1.5},
        {nan},
        {5e-324, -3.0, 7.0, 2.0, -0.0, 0.0},
    };
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        for (const qsizetype batch : {qsizetype(1), qsizetype(3), qsizetype(255), qsizetype(700)}) {
            QList<double> ys;
            for (int k = 0; ys.size() < 4 * SeriesStore::BlockSize; ++k)
                ys.push_back(patterns[p][std::size_t(k) % patterns[p].size()]);
            QTest::addRow("pattern %zu, batches of %lld", p, qlonglong(batch)) << ys << batch;
        }
    }
    // A block whose only finite point is its last, after an odd count.
    QList<double> last(255, nan);
    last.push_back(-0.0);
    QTest::newRow("one finite point at a block's end") << last << qsizetype(256);
}

void TrajectoryChartTest::batchExtremesAreThePointsOwn()
{
    QFETCH(QList<double>, ys);
    QFETCH(qsizetype, batch);
    // Whole blocks and the whole series read the extremes kept, nothing
    // recomputed: a next that is called fails the test.
    const Next never = [](double) -> double { throw std::logic_error("recomputed"); };
    // given: the same batches with the extremes of their runs taken a point
    // at a time, as the worker takes them.
    SeriesStore batches, given, points;
    batches.reset(never);
    given.reset(never);
    points.reset(never);
    const qsizetype n = qsizetype(ys.size());
    for (qsizetype i = 0; i < n; i += batch) {
        const auto part = std::span<const double>(ys).subspan(std::size_t(i),
                                                              std::size_t(std::min(batch, n - i)));
        batches.addTrajectory(double(i + 1), part);
        std::vector<SeriesStore::Run> runs;
        for (std::size_t k = 0; k < part.size(); ++k) {
            if (k == 0 || (i + qsizetype(k)) % SeriesStore::BlockSize == 0)
                runs.push_back({part[k], {}});
            runs.back().extremes.take(SeriesStore::GapOrValue(part[k]));
        }
        QCOMPARE(qsizetype(runs.size()), SeriesStore::Runs(i, qsizetype(part.size())));
        given.addTrajectory(double(i + 1), part, runs);
    }
    for (qsizetype i = 0; i < n; ++i)
        points.add(double(i + 1), SeriesStore::GapOrValue(ys[i]));
    for (qsizetype first = 0; first < n; first += SeriesStore::BlockSize) {
        const qsizetype end = std::min(n, first + SeriesStore::BlockSize);
        for (const auto& [from, to] : {std::pair(first, end), std::pair(qsizetype(0), end)}) {
            const SeriesStore::Extremes want = points.yExtremes(from, to);
            const SeriesStore::Extremes fromRuns = given.yExtremes(from, to);
            QVERIFY(Same(fromRuns.min, want.min) && Same(fromRuns.max, want.max));
            const SeriesStore::Extremes got = batches.yExtremes(from, to);
            QVERIFY2(Same(got.min, want.min) && Same(got.max, want.max),
                     qPrintable(QString("[%1, %2): %3 %4, not %5 %6")
                                    .arg(from)
                                    .arg(to)
                                    .arg(got.min)
                                    .arg(got.max)
                                    .arg(want.min)
                                    .arg(want.max)));
        }
    }
}

// The extremes handed in with a batch are the ones the store answers with:
// it does not read the ys again. Handed in for another split of the batch,
// they are not used.
void TrajectoryChartTest::runExtremesGivenAreTaken()
{
    const Next never = [](double) -> double { throw std::logic_error("recomputed"); };
    const std::vector<double> ys(512, 1.0);  // blocks [0, 256) and [256, 512)
    SeriesStore::Extremes first, second;
    first.take(-5);
    second.take(7);
    SeriesStore taken, split;
    taken.reset(never);
    split.reset(never);
    const std::vector<SeriesStore::Run> runs {{1.0, first}, {1.0, second}};
    taken.addTrajectory(1, ys, runs);
    QCOMPARE(taken.yExtremes(0, 256).min, -5.0);
    QCOMPARE(taken.yExtremes(256, 512).max, 7.0);
    QCOMPARE(taken.yExtremes(0, 512).max, 7.0);
    // One run for 512 points across a block's end: the store's own.
    split.addTrajectory(1, ys, std::span(runs).first(1));
    QCOMPARE(split.yExtremes(0, 256).min, 1.0);
    QCOMPARE(split.yExtremes(0, 512).max, 1.0);
    QCOMPARE(SeriesStore::Runs(250, 300), qsizetype(3));
    QCOMPARE(SeriesStore::Runs(256, 256), qsizetype(1));
    QCOMPARE(SeriesStore::Runs(7, 0), qsizetype(0));
}

void TrajectoryChartTest::storeMemoryIsBounded()
{
    // 2^31 points must fit in well under a gigabyte: under half a byte a
    // point, where keeping them takes 16.
    constexpr qsizetype N = qsizetype(1) << 22;
    SeriesStore store;
    store.reset(Rise);
    double y = 1;
    for (qsizetype i = 0; i < N; ++i) {
        store.add(double(i + 1), y);
        y = Rise(y);
    }
    QVERIFY2(store.bytes() <= std::size_t(N) / 2, qPrintable(QString::number(store.bytes())));
    // Clearing gives it back.
    store.reset();
    QVERIFY(store.bytes() < 1024);
}

void TrajectoryChartTest::chartDrawsAsWithEveryPoint_data()
{
    QTest::addColumn<int>("recurrence");
    QTest::addColumn<int>("n");
    QTest::newRow("few points, each drawn") << 0 << 300;
    QTest::newRow("many points a column") << 0 << 40000;
    QTest::newRow("rising") << 1 << 40000;
}

void TrajectoryChartTest::chartDrawsAsWithEveryPoint()
{
    QFETCH(int, recurrence);
    QFETCH(int, n);
    const Next next = recurrence == 0 ? Next(Logistic) : Next(Rise);
    const std::vector<double> ys = Trajectory(next, recurrence == 0 ? 0.3 : 1.0, n);
    Chart kept(ys, next, false);
    Chart trajectory(ys, next, true);

    // The exact scale and the legend's first values.
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    QCOMPARE(trajectory.chart.leftAxis().lower, *lo);
    QCOMPARE(trajectory.chart.leftAxis().upper, *hi);
    QCOMPARE(trajectory.chart.bottomAxis().upper, double(n));
    const QStringList rows = trajectory.chart.legendRows();
    QVERIFY(rows.size() >= 10);
    const ChartSeparators separators = chart_test::SystemSeparators();
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], FormatChartNumber(ys[std::size_t(i)], separators));

    QCOMPARE(trajectory.image(), kept.image());
    // Zoomed into the same rectangle.
    const QRect plot = kept.chart.plotRect();
    for (Chart* c : {&kept, &trajectory})
        Drag(c->chart, Qt::LeftButton, plot.topLeft() + QPoint(plot.width() / 3, 5),
             plot.topLeft() + QPoint(plot.width() / 2, plot.height() - 5));
    QVERIFY(trajectory.chart.hasKeptRange());
    QCOMPARE(trajectory.image(), kept.image());
}

void TrajectoryChartTest::columnsShowTheirTrueRange()
{
    // Far more points than columns: each column's red must reach from its
    // lowest to its highest point, and go no further than the points of the
    // column and the ends of the segments into its neighbours.
    constexpr int N = 60000;
    const std::vector<double> ys = Trajectory(Logistic, 0.3, N);
    Chart shown(ys, Logistic, true);
    const QImage image = shown.image();
    const QRect plot = shown.chart.plotRect();
    const LineChart::Axis x = shown.chart.bottomAxis();
    const LineChart::Axis y = shown.chart.leftAxis();
    auto column = [&](double v) {
        return int(std::lround(
            plot.left() + (v - x.lower) / (x.upper - x.lower) * (plot.right() - plot.left())));
    };
    auto row = [&](double v) {
        return plot.bottom() - (v - y.lower) / (y.upper - y.lower) * (plot.bottom() - plot.top());
    };

    std::vector<SeriesStore::Extremes> own(std::size_t(plot.right() + 2)), reach(own.size());
    for (int i = 0; i < N; ++i) {
        const int c = column(double(i + 1));
        own[std::size_t(c)].take(ys[std::size_t(i)]);
        reach[std::size_t(c)].take(ys[std::size_t(i)]);
        // A segment into a neighbour may light this column up to its far end.
        if (i > 0)
            reach[std::size_t(c)].take(ys[std::size_t(i - 1)]);
        if (i + 1 < N)
            reach[std::size_t(c)].take(ys[std::size_t(i + 1)]);
    }
    int checked = 0;
    for (int c = plot.left() + 1; c < plot.right(); ++c) {
        if (own[std::size_t(c)].empty())
            continue;
        int top = -1, bottom = -1;
        for (int r = plot.top() - 1; r <= plot.bottom() + 1; ++r) {
            if (image.pixelColor(c, r) == QColor(Qt::red)) {
                if (top < 0)
                    top = r;
                bottom = r;
            }
        }
        const QString where = QString("column %1: red %2..%3").arg(c).arg(top).arg(bottom);
        QVERIFY2(top >= 0, qPrintable(where));
        QVERIFY2(top <= row(own[std::size_t(c)].max) + 1
                     && bottom >= row(own[std::size_t(c)].min) - 1,
                 qPrintable(where));
        QVERIFY2(top >= row(reach[std::size_t(c)].max) - 1
                     && bottom <= row(reach[std::size_t(c)].min) + 1,
                 qPrintable(where));
        ++checked;
    }
    QVERIFY(checked > 100);
}

void TrajectoryChartTest::zoomShowsTheTruePoints()
{
    // Zoomed to a few dozen of 100 000 points, deep in the trajectory: the
    // line passes through each recomputed point's pixel.
    constexpr int N = 100000;
    const std::vector<double> ys = Trajectory(Logistic, 0.3, N);
    Chart shown(ys, Logistic, true);
    const QRect plot = shown.chart.plotRect();
    // Each zoom keeps about a twelfth.
    for (int k = 0; k < 3; ++k)
        Drag(shown.chart, Qt::LeftButton, plot.topLeft() + QPoint(plot.width() / 2, 1),
             plot.topLeft() + QPoint(plot.width() / 2 + 18, plot.height()));
    const LineChart::Axis x = shown.chart.bottomAxis();
    const LineChart::Axis y = shown.chart.leftAxis();
    QVERIFY2(x.upper - x.lower < 100 && x.lower > 1000,
             qPrintable(QString("%1..%2").arg(x.lower).arg(x.upper)));
    const QImage image = shown.image();
    int checked = 0;
    for (int i = int(std::ceil(x.lower)); i <= int(std::floor(x.upper)); ++i) {
        const double v = ys[std::size_t(i - 1)];
        if (v < y.lower || v > y.upper)
            continue;
        const int c = int(std::lround(
            plot.left() + (i - x.lower) / (x.upper - x.lower) * (plot.right() - plot.left())));
        const int r = int(std::lround(
            plot.bottom() - (v - y.lower) / (y.upper - y.lower) * (plot.bottom() - plot.top())));
        bool red = false;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                red = red || image.pixelColor(c + dc, r + dr) == QColor(Qt::red);
        QVERIFY2(red, qPrintable(QString("point %1 at (%2, %3)").arg(i).arg(c).arg(r)));
        ++checked;
    }
    QVERIFY(checked >= 5);
}

void TrajectoryChartTest::repeatsAnswerAsAppended_data()
{
    QTest::addColumn<bool>("trajectory");
    QTest::addColumn<qsizetype>("tail");
    QTest::addColumn<qsizetype>("period");
    QTest::addColumn<qsizetype>("extra");  // appended past the first full cycle
    QTest::addColumn<qsizetype>("total");
    struct Row
    {
        const char* name;
        qsizetype tail, period, extra, total;
    };
    const Row rows[] = {
        {"fixed point from the start", 0, 1, 0, 3000},
        {"fixed point after one", 1, 1, 0, 3000},
        {"fixed point after many", 1000, 1, 0, 3000},
        {"period 2 from the start", 0, 2, 0, 3001},
        {"period 2 after one", 1, 2, 0, 3000},
        {"period 2 after many", 1000, 2, 0, 3001},
        {"period 12 from the start", 0, 12, 0, 3000},
        {"period 12 after one", 1, 12, 0, 3005},
        {"period 12 across a block", 250, 12, 0, 3000},
        {"period 12 after many", 1000, 12, 0, 3000},
        {"cycle seen late, begins mid-cycle", 1000, 12, 17, 3000},
        {"nothing to repeat", 5, 12, 0, 17},
    };
    for (bool trajectory : {true, false})
        for (const Row& r : rows)
            QTest::addRow("%s, %s", r.name, trajectory ? "trajectory" : "kept")
                << trajectory << r.tail << r.period << r.extra << r.total;
}

void TrajectoryChartTest::repeatsAnswerAsAppended()
{
    QFETCH(bool, trajectory);
    QFETCH(qsizetype, tail);
    QFETCH(qsizetype, period);
    QFETCH(qsizetype, extra);
    QFETCH(qsizetype, total);
    const Cycle cycle(tail, period);
    const qsizetype stored = tail + period + extra;
    SeriesStore repeated, appended;
    repeated.reset(trajectory ? cycle.next : Next());
    appended.reset(trajectory ? cycle.next : Next());
    for (qsizetype i = 0; i < total; ++i) {
        if (i < stored)
            repeated.add(double(i + 3), cycle.y(i));
        appended.add(double(i + 3), cycle.y(i));
    }
    repeated.repeatLast(period, total);
    QCOMPARE(repeated.size(), total);

    for (qsizetype i = 0; i < total; ++i) {
        const SeriesStore::Point p = repeated.at(i);
        QVERIFY2(p.x == double(i + 3) && Same(p.y, cycle.y(i)), qPrintable(QString::number(i)));
    }
    // Runs of every length round the cycle's, anywhere.
    std::mt19937_64 rng(7);
    for (int k = 0; k < 400; ++k) {
        const qsizetype first = qsizetype(rng() % std::uint64_t(total));
        const qsizetype length = qsizetype(rng() % std::uint64_t(k % 2 ? 3 * period + 2 : total));
        const qsizetype last = std::min(total, first + length);
        const QString where = QString("[%1, %2)").arg(first).arg(last);
        const SeriesStore::Extremes e = repeated.yExtremes(first, last);
        const SeriesStore::Extremes want = appended.yExtremes(first, last);
        QVERIFY2(e.min == want.min && e.max == want.max, qPrintable(where));
        std::vector<SeriesStore::Point> got;
        repeated.read(first, last, got);
        QCOMPARE(qsizetype(got.size()), last - first);
        for (std::size_t j = 0; j < got.size(); ++j)
            QVERIFY2(got[j].x == double(first + qsizetype(j) + 3)
                         && Same(got[j].y, cycle.y(first + qsizetype(j))),
                     qPrintable(where));
    }
    for (double x : {-1e300, 2.5, 3.0, double(stored) + 2.5, double(stored + 3),
                     double(total) + 1.5, double(total + 2), double(total + 3), 1e300}) {
        QCOMPARE(repeated.lowerBound(x), appended.lowerBound(x));
        QCOMPARE(repeated.upperBound(x), appended.upperBound(x));
    }
}

// A cycle of 0 and -0 (a negative R from 0): the extremes of any run, and
// the points a column shows for it, are the bits of the points appended, in
// whichever order the run meets the two zeros.
void TrajectoryChartTest::repeatedSignedZerosAnswerAsAppended()
{
    const Next next = [](double y) { return y == 5 ? 0.0 : -y; };
    const qsizetype total = 5000;
    for (bool trajectory : {true, false}) {
        SeriesStore repeated, appended;
        repeated.reset(trajectory ? next : Next());
        appended.reset(trajectory ? next : Next());
        double y = 5;
        for (qsizetype i = 0; i < total; ++i, y = next(y)) {
            if (i < 3)
                repeated.add(double(i + 1), y);
            appended.add(double(i + 1), y);
        }
        repeated.repeatLast(2, total);
        for (qsizetype first : {1, 2, 3, 4, 1001, 1002})
            for (qsizetype last : {first + 1, first + 2, first + 3, first + 600, total}) {
                const SeriesStore::Extremes e = repeated.yExtremes(first, last);
                const SeriesStore::Extremes want = appended.yExtremes(first, last);
                QVERIFY2(Same(e.min, want.min) && Same(e.max, want.max),
                         qPrintable(QString("[%1, %2)").arg(first).arg(last)));
                if (last - first >= 2)  // both zeros
                    QVERIFY(std::signbit(e.min) && !std::signbit(e.max));
            }
        std::vector<SeriesStore::Point> got, want;
        repeated.sample(2, double(total), 7, got);
        appended.sample(2, double(total), 7, want);
        QCOMPARE(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            QVERIFY(Same(got[i].x, want[i].x) && Same(got[i].y, want[i].y));
    }
}

void TrajectoryChartTest::repeatsDrawAsAppended_data()
{
    QTest::addColumn<qsizetype>("tail");
    QTest::addColumn<qsizetype>("period");
    QTest::addColumn<qsizetype>("total");
    // Few enough points to draw each, and many a pixel column.
    QTest::newRow("fixed point, each drawn") << qsizetype(0) << qsizetype(1) << qsizetype(400);
    QTest::newRow("fixed point after many") << qsizetype(1000) << qsizetype(1) << qsizetype(40000);
    QTest::newRow("period 2 after one, each drawn")
        << qsizetype(1) << qsizetype(2) << qsizetype(400);
    QTest::newRow("period 2 after many") << qsizetype(1000) << qsizetype(2) << qsizetype(40000);
    QTest::newRow("period 12, each drawn") << qsizetype(0) << qsizetype(12) << qsizetype(400);
    QTest::newRow("period 12 after one") << qsizetype(1) << qsizetype(12) << qsizetype(40000);
    QTest::newRow("period 12 after many") << qsizetype(1000) << qsizetype(12) << qsizetype(40000);
}

void TrajectoryChartTest::repeatsDrawAsAppended()
{
    QFETCH(qsizetype, tail);
    QFETCH(qsizetype, period);
    QFETCH(qsizetype, total);
    const Cycle cycle(tail, period);
    std::vector<double> ys;
    for (qsizetype i = 0; i < total; ++i)
        ys.push_back(cycle.y(i));
    Chart appended(ys, cycle.next, false);
    LineChart repeated;
    repeated.setSeparators(chart_test::SystemSeparators());
    repeated.resize(appended.chart.size());
    repeated.beginTrajectory(cycle.next);
    for (qsizetype i = 0; i < tail + period; ++i)
        repeated.append(double(i + 1), ys[std::size_t(i)]);
    repeated.repeatLastPoints(period, total);
    repeated.show();
    Settle();
    auto image = [](LineChart& chart) {
        Settle();
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    QCOMPARE(repeated.count(), total);
    QCOMPARE(repeated.legendRows(), appended.chart.legendRows());
    for (auto axis : {&LineChart::leftAxis, &LineChart::bottomAxis}) {
        const LineChart::Axis got = (repeated.*axis)();
        const LineChart::Axis want = (appended.chart.*axis)();
        QCOMPARE(got.lower, want.lower);
        QCOMPARE(got.upper, want.upper);
        QCOMPARE(got.labels, want.labels);
    }
    QCOMPARE(image(repeated), appended.image());
    // Zoomed into the repeats, then deeper.
    const QRect plot = repeated.plotRect();
    for (int k = 0; k < 2; ++k)
        for (LineChart* c : {&repeated, &appended.chart})
            Drag(*c, Qt::LeftButton, plot.topLeft() + QPoint(plot.width() * 2 / 3, 2),
                 plot.topLeft() + QPoint(plot.width() * 2 / 3 + 30, plot.height() - 2));
    QVERIFY(repeated.hasKeptRange());
    QCOMPARE(repeated.bottomAxis().lower, appended.chart.bottomAxis().lower);
    QCOMPARE(image(repeated), appended.image());
}

void TrajectoryChartTest::repeatsReachTheLongestSeries()
{
    // 2^31 - 1 generations from a cycle of 12 after 1000: the ends, runs at
    // the far end, and the chart's scale and legend, without the points.
    constexpr qsizetype Total = 2147483647;
    const Cycle cycle(1000, 12);
    LineChart chart;
    chart.setSeparators(chart_test::SystemSeparators());
    chart.resize(297, 185);
    chart.beginTrajectory(cycle.next);
    for (qsizetype i = 0; i < 1012; ++i)
        chart.append(double(i + 1), cycle.y(i));
    chart.repeatLastPoints(12, Total);
    QCOMPARE(chart.count(), Total);
    for (qsizetype i : {qsizetype(1011), qsizetype(1012), Total / 2 + 5, Total - 1})
        QVERIFY(chart.xValue(i) == double(i + 1) && Same(chart.yValue(i), cycle.y(i)));
    QCOMPARE(chart.bottomAxis().upper, double(Total));
    const auto [lo, hi] = std::minmax_element(cycle.values.begin(), cycle.values.end());
    QCOMPARE(chart.leftAxis().lower, *lo);
    QCOMPARE(chart.leftAxis().upper, *hi);
    const QStringList rows = chart.legendRows();
    const ChartSeparators separators = chart_test::SystemSeparators();
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], FormatChartNumber(cycle.y(i), separators));
    chart.show();
    Settle();
    QVERIFY(!chart.grab().isNull());
}

// A next that breaks its contract and throws while the chart recomputes its
// points: no paint, layout or drag lets the exception out to the event loop;
// the chart shows its titles and axes without the line or the legend, and
// all of it again once next works and the series changes.
void TrajectoryChartTest::brokenNextStaysInsideThePaint()
{
    bool broken = false;
    const Next next = [&broken](double y) {
        if (broken)
            throw std::runtime_error("next broke its contract");
        return Logistic(y);
    };
    const std::vector<double> ys = Trajectory(Logistic, 0.3, 5000);
    LineChart chart;
    chart.setSeparators(chart_test::SystemSeparators());
    chart.setTitle(QStringLiteral("Численность от времени"));
    chart.resize(297, 185);
    chart.beginTrajectory(next);
    chart.appendTrajectory(1, ys);
    broken = true;
    chart.show();
    QImage image;
    try {
        Settle();
        image = chart.grab().toImage();
        const QRect plot = chart.plotRect();
        Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(5, 5), plot.center());
        Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(9, 9));
        Settle();
        chart.grab();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // Without its extremes the chart has no range to zoom or scroll.
    QVERIFY(!chart.hasKeptRange());
    QVERIFY(chart.legendRows().isEmpty());
    QVERIFY(chart.legendRect().isNull());
    QCOMPARE(RedPixels(image, chart.plotRect()), 0);
    // The title is painted, blue above the plot.
    int blue = 0;
    for (int y = 0; y < chart.plotRect().top() - 2; ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += image.pixelColor(x, y) == QColor(Qt::blue);
    QVERIFY(blue > 20);

    broken = false;
    const double after[] = {Logistic(ys.back())};
    chart.appendTrajectory(5001, after);
    QCOMPARE(chart.legendRows().first(), FormatChartNumber(ys[0], chart_test::SystemSeparators()));
    QVERIFY(RedPixels(chart.grab().toImage(), chart.plotRect()) > 100);
}

void TrajectoryChartTest::samplesEachColumnsTrueRange_data()
{
    QTest::addColumn<int>("kind");  // 0 kept, 1 trajectory, 2 trajectory ending in a cycle
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("columns");
    QTest::newRow("kept, all of it") << 0 << 1.0 << 60000.0 << 250;
    QTest::newRow("trajectory, all of it") << 1 << 1.0 << 60000.0 << 250;
    QTest::newRow("trajectory, inside") << 1 << 12345.3 << 23456.7 << 181;
    QTest::newRow("trajectory, few a column") << 1 << 500.0 << 1200.0 << 250;
    QTest::newRow("cycle, all of it") << 2 << 1.0 << 60000.0 << 250;
    QTest::newRow("cycle, far inside") << 2 << 40000.25 << 52000.0 << 97;
}

void TrajectoryChartTest::samplesEachColumnsTrueRange()
{
    // Without pixels: what the store hands the plot lights, in each column,
    // exactly the range of that column's points, and joins the columns as
    // the points do.
    QFETCH(int, kind);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, columns);
    constexpr qsizetype N = 60000;
    const Cycle cycle(5000, 12);
    std::vector<double> ys = Trajectory(Logistic, 0.3, N);
    if (kind == 2)
        for (qsizetype i = 0; i < N; ++i)
            ys[std::size_t(i)] = cycle.y(i);
    SeriesStore store;
    store.reset(kind == 0 ? Next() : kind == 1 ? Next(Logistic) : cycle.next);
    const qsizetype stored = kind == 2 ? 5012 : N;
    for (qsizetype i = 0; i < stored; ++i)
        store.add(double(i + 1), ys[std::size_t(i)]);
    store.repeatLast(12, N);

    std::vector<SeriesStore::Point> shown;
    store.sample(lower, upper, columns, shown);
    const double perColumn = (upper - lower) / (columns - 1);
    auto column = [&](double x) { return int(std::floor((x - lower) / perColumn + 0.5)); };
    // The points in view, by column, and the ones just outside.
    std::vector<SeriesStore::Extremes> want(static_cast<std::size_t>(columns)), got(want.size());
    const qsizetype first = qsizetype(std::ceil(lower)) - 1,
                    last = qsizetype(std::floor(upper)) - 1;
    for (qsizetype i = first; i <= last; ++i)
        want[std::size_t(column(double(i + 1)))].take(ys[std::size_t(i)]);
    for (const SeriesStore::Point& p : shown) {
        if (p.x >= lower && p.x <= upper)
            got[std::size_t(column(p.x))].take(p.y);
        QVERIFY2(std::find(ys.begin(), ys.end(), p.y) != ys.end(), "a y of no point");
    }
    for (int c = 0; c < columns; ++c)
        QVERIFY2(got[std::size_t(c)].min == want[std::size_t(c)].min
                     && got[std::size_t(c)].max == want[std::size_t(c)].max,
                 qPrintable(QString("column %1").arg(c)));
    // In order of x, from the point before the view to the one after it.
    QVERIFY(std::is_sorted(shown.begin(), shown.end(),
                           [](const auto& a, const auto& b) { return a.x < b.x; }));
    QCOMPARE(shown.front().x, first > 0 ? double(first) : double(first + 1));
    QCOMPARE(shown.back().x, last + 1 < N ? double(last + 2) : double(last + 1));
    // Few points, far fewer than were sampled.
    QVERIFY(qsizetype(shown.size()) <= std::min<qsizetype>(N, 4 * columns + 2));
}

QTEST_MAIN(TrajectoryChartTest)
#include "trajectory_chart_test.moc"
