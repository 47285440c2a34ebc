// SPDX-License-Identifier: GPL-3.0-or-later
// The worker of long calculations on its own, with no window: what it hands
// over, how far it runs ahead of a taker, and how it stops.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/recurrence.h"
#include "model/series.h"
#include "window/calculation.h"

using window::TimeSeriesRun;

namespace {

// A chaotic series: it never repeats, so the worker never stops early.
constexpr double A = 1, B = 10.5, R = 20;
constexpr std::int32_t Many = 100'000'000;
// Tiny batches, so the bound is reached at once.
const TimeSeriesRun::Limits Small {16, 4};
constexpr std::size_t Bound = 16 * 4;

// What the run has computed since the last take, in one. Each batch comes
// with its runs within the chart's blocks, counted from point 1: a test
// fails where their first ys and extremes are not those of its ys.
std::vector<double> Take(TimeSeriesRun& run)
{
    using Run = chart::SeriesStore::Run;
    const auto bits = [](double y) { return std::bit_cast<std::uint64_t>(y); };
    std::vector<double> ys;
    qsizetype index = run.taken();
    for (const TimeSeriesRun::Batch& batch : run.takePopulations()) {
        std::vector<Run> want;
        for (std::size_t k = 0; k < batch.ys.size(); ++k, ++index) {
            if (k == 0 || index % chart::SeriesStore::BlockSize == 0)
                want.push_back({batch.ys[k], {}});
            want.back().extremes.take(chart::SeriesStore::GapOrValue(batch.ys[k]));
        }
        const bool same = std::equal(want.begin(), want.end(), batch.runs.begin(), batch.runs.end(),
                                     [&](const Run& x, const Run& y) {
                                         return bits(x.first) == bits(y.first)
                                             && bits(x.extremes.min) == bits(y.extremes.min)
                                             && bits(x.extremes.max) == bits(y.extremes.max);
                                     });
        if (!same)
            QTest::qFail("a batch's runs are not the extremes of its ys", __FILE__, __LINE__);
        ys.insert(ys.end(), batch.ys.begin(), batch.ys.end());
    }
    return ys;
}

// Everything the run computes, taken as it comes, as the window does, until
// finished has been seen and its last batches are in. False if it never
// finishes.
bool TakeToTheEnd(TimeSeriesRun& run, const QSignalSpy& finished, std::vector<double>& got)
{
    const bool ended = QTest::qWaitFor(
        [&] {
            const std::vector<double> ys = Take(run);
            got.insert(got.end(), ys.begin(), ys.end());
            return finished.count() > 0;
        },
        60000);
    const std::vector<double> ys = Take(run);
    got.insert(got.end(), ys.begin(), ys.end());
    return ended;
}

// The ys of the first count points of the series.
std::vector<double> Populations(std::int32_t n, double a, double b, double r)
{
    std::vector<double> ys;
    try {
        model::ComputeTimeSeries(n, a, b, r, [&](model::Point p) { ys.push_back(p.y); });
    } catch (const model::ModelError&) { }
    return ys;
}

bool IsPrefix(const std::vector<double>& part, const std::vector<double>& whole, std::size_t from)
{
    return from + part.size() <= whole.size()
        && std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(from));
}

}  // namespace

class WorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void endsWithItsSeries_data();
    void endsWithItsSeries();
    void goesOnWhereAnotherStopped_data();
    void goesOnWhereAnotherStopped();
    void asksToBeTakenAtHalfItsBound();
    void runsAtMostItsBoundAhead();
    void cancelWhileWaitingForTheTaker();
    void destroyWhileWaitingForTheTaker();
};

void WorkerTest::endsWithItsSeries_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<qlonglong>("period");
    using O = TimeSeriesRun::Outcome;
    QTest::newRow("chaotic, many batches") << 1000 << A << B << R << int(O::Completed) << 0LL;
    QTest::newRow("period 12, the longest")
        << 2147483647 << 0.001 << 4.0 << 10.0 << int(O::Completed) << 12LL;
    QTest::newRow("overflows") << 100000 << 1.0 << -1.0 << 4.0 << int(O::Failed) << 0LL;
    QTest::newRow("empty") << 0 << A << B << R << int(O::Completed) << 0LL;
}

void WorkerTest::endsWithItsSeries()
{
    QFETCH(int, n);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, r);
    QFETCH(int, outcome);
    QFETCH(qlonglong, period);

    TimeSeriesRun run(n, a, b, r, Small);
    QSignalSpy finished(&run, &TimeSeriesRun::finished);
    std::vector<double> got;
    QVERIFY(TakeToTheEnd(run, finished, got));

    const TimeSeriesRun::State state = run.state();
    QCOMPARE(int(state.outcome), outcome);
    QCOMPARE(state.period, period);
    QCOMPARE(state.waiting, std::size_t(0));
    QCOMPARE(run.taken(), qint64(got.size()));
    const std::vector<double> want = Populations(period ? std::int32_t(got.size()) : n, a, b, r);
    QCOMPARE(got, want);
    if (outcome == int(TimeSeriesRun::Outcome::Failed))
        QVERIFY_THROWS_EXCEPTION(model::ModelError, std::rethrow_exception(state.error));
    QCOMPARE(finished.count(), 1);
}

// Taken up where another computation of the series stopped, at a point of
// the look for a cycle: the rest of the series, and the cycle found, are
// those of one computation.
void WorkerTest::goesOnWhereAnotherStopped_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("stopAt");
    QTest::newRow("chaotic") << 5000 << A << B << R << 1234;
    QTest::newRow("period 12, stopped before the cycle shows")
        << 100000 << 0.001 << 4.0 << 10.0 << 700;
    QTest::newRow("fails after the stop") << 100000 << 1.0 << -1.0 << 4.0 << 3;
}

void WorkerTest::goesOnWhereAnotherStopped()
{
    QFETCH(int, n);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, r);
    QFETCH(int, stopAt);

    std::vector<double> whole;
    std::int64_t wholePeriod = 0;
    bool wholeFails = false;
    try {
        model::ComputeTimeSeriesUntilCycle(
            n, a, b, r, [&](model::Point p) { whole.push_back(p.y); },
            [&](std::int64_t p) { wholePeriod = p; });
    } catch (const model::ModelError&) {
        wholeFails = true;
    }

    model::SeriesProgress at;
    std::vector<double> got;
    int asked = 0;
    QVERIFY(!model::ComputeTimeSeriesUntilCycle(
        at, n, a, b, r, [&](model::Point p) { got.push_back(p.y); }, [](std::int64_t) {},
        [&] { return asked++ == stopAt; }));
    QCOMPARE(at.emitted, qint64(stopAt));

    TimeSeriesRun run(at, n, a, b, r, Small);
    QCOMPARE(run.taken(), qint64(stopAt));
    QSignalSpy finished(&run, &TimeSeriesRun::finished);
    QVERIFY(TakeToTheEnd(run, finished, got));
    const TimeSeriesRun::State state = run.state();
    QCOMPARE(got, whole);
    QCOMPARE(state.period, wholePeriod);
    QCOMPARE(state.outcome == TimeSeriesRun::Outcome::Failed, wholeFails);
}

// A taker that takes whenever it is asked keeps the worker going: filling()
// comes once half the bound waits, and the worker is never at the bound.
void WorkerTest::asksToBeTakenAtHalfItsBound()
{
    TimeSeriesRun run(Many, A, B, R, Small);
    QSignalSpy filling(&run, &TimeSeriesRun::filling);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(filling.wait(10000));
        QVERIFY(run.state().waiting >= Bound / 2);
        Take(run);
    }
}

void WorkerTest::runsAtMostItsBoundAhead()
{
    TimeSeriesRun run(Many, A, B, R, Small);
    const std::vector<double> want = Populations(4 * Bound, A, B, R);
    for (std::size_t round = 0; round < 3; ++round) {
        QTRY_COMPARE(run.state().waiting, Bound);
        // It waits there, however long the taker takes.
        QTest::qWait(20);
        const TimeSeriesRun::State state = run.state();
        QCOMPARE(state.waiting, Bound);
        QCOMPARE(int(state.outcome), int(TimeSeriesRun::Outcome::Running));
        // Each take goes on where the last one stopped.
        QVERIFY(IsPrefix(Take(run), want, round * Bound));
        QCOMPARE(run.taken(), qint64((round + 1) * Bound));
    }
}

void WorkerTest::cancelWhileWaitingForTheTaker()
{
    TimeSeriesRun run(Many, A, B, R, Small);
    QSignalSpy finished(&run, &TimeSeriesRun::finished);
    QTRY_COMPARE(run.state().waiting, Bound);
    run.cancel();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(int(run.state().outcome), int(TimeSeriesRun::Outcome::Cancelled));
    // What was computed before the cancel stays: the waiting batches and the
    // one the worker held.
    const std::vector<double> got = Take(run);
    QVERIFY(got.size() >= Bound && got.size() <= Bound + 16);
    QVERIFY(IsPrefix(got, Populations(Bound + 16, A, B, R), 0));
}

void WorkerTest::destroyWhileWaitingForTheTaker()
{
    auto run = std::make_unique<TimeSeriesRun>(Many, A, B, R, Small);
    QTRY_COMPARE(run->state().waiting, Bound);
    bool finished = false;
    connect(run.get(), &TimeSeriesRun::finished, this, [&] { finished = true; });
    run.reset();  // returns: the worker has stopped
    // Its finished() never comes to a run that is gone.
    QTest::qWait(20);
    QVERIFY(!finished);
}

QTEST_GUILESS_MAIN(WorkerTest)
#include "worker_test.moc"
