// SPDX-License-Identifier: GPL-3.0-or-later
// Time series longer than a click computes: the worker that computes them,
// and the calculation that feeds its points to the time chart while the
// window goes on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "chart/line_chart_format.h"
#include "chart/series_store.h"
#include "model/series.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;
class QWidget;

namespace chart {
class LineChart;
}

namespace window {

// How FillPopulations stopped.
enum class Filled { Full, Ended, Stopped };

// The time series from `at` on into ys[filled…], moving both on: until ys is
// full, the series has ended (period set should it repeat itself, as
// model::ComputeTimeSeriesUntilCycle says), or stop() says true, asked
// before the first generation and then once every 1024 (counted in asked,
// across calls). A ModelError goes through with ys filled up to the
// generation that failed and `at` where the call began. The click and the
// worker both compute a series so.
//
// Never inlined, so that nothing but the model's generation is called in
// its loop: inlined into a caller that also calls something else for each
// stretch of the series, the population lives across that call too, and
// the compiler then keeps it in memory across every generation, a store
// and a load on its way to the next, some 10 % of a fast generation.
template <class Stop>
[[gnu::noinline]] Filled FillPopulations(model::SeriesProgress& at, std::int32_t n, double a,
                                         double b, double R, std::span<double> ys,
                                         std::size_t& filled, std::uint32_t& asked,
                                         std::int64_t& period, Stop&& stop)
{
    // The counts in locals, which stay in registers across the calls;
    // written back on the way out, a failure's included.
    double* const out = ys.data();
    const std::size_t size = ys.size();
    std::size_t count = filled;
    std::uint32_t calls = asked;
    bool asking = false;
    bool ended = false;
    try {
        ended = model::ComputeTimeSeriesUntilCycle(
            at, n, a, b, R, [&](model::Point p) { out[count++] = p.y; },
            [&period](std::int64_t p) { period = p; },
            [&] {
                asking = (calls++ & 1023) == 0 && stop();
                return asking || count == size;
            });
    } catch (...) {
        filled = count;
        asked = calls;
        throw;
    }
    filled = count;
    asked = calls;
    return ended ? Filled::Ended : asking ? Filled::Stopped : Filled::Full;
}

// The time series of n generations, computed on a worker thread.
//
// The worker runs the model's ComputeTimeSeriesUntilCycle and nothing else:
// the model keeps no state, so the worker shares nothing with its owner but
// the populations it hands over and the state it ends in, both behind one
// mutex. takePopulations() takes those computed so far, in order, from the
// thread that made the run; finished() reaches that thread once the worker
// is done, with the last of them still to take. cancel() stops the worker
// within 1024 generations, as a failure there would, at once if it waits
// for the taker.
//
// The worker runs at most batchesAhead batches ahead of the taker and then
// waits, so a taker that falls behind holds a bounded number of populations.
// Once askAt of them wait, and again at half of the bound, filling() asks the
// taker to take: a taker that takes then never makes the worker wait,
// however fast its generations are, and one that gives the batches back
// soon has the worker write the same few again instead of new memory.
class TimeSeriesRun : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, Completed, Failed, Cancelled };

    struct Limits
    {
        // 2^22 populations, 32 MB, at most. filling() comes at 2^18, about
        // 6 ms of the fastest generations (some 25 ns each) and 25 ms of
        // the logarithm path's: each fresh page the worker writes costs it
        // a fault, 2 to 4 ns a population, a tenth of a fast generation.
        std::size_t batchSize = 1 << 16;
        std::size_t batchesAhead = 64;
        std::size_t askAt = 4;
    };

    // The run as it stands, all of it from one moment.
    struct State
    {
        // Running while the worker runs. Once it has ended, its last
        // populations may still wait for takePopulations().
        Outcome outcome = Outcome::Running;
        // The ModelError that ended a failed run.
        std::exception_ptr error;
        // After a completed run whose series repeats itself: the last period
        // points of all the populations taken repeat until there are n;
        // else 0.
        std::int64_t period = 0;
        // How many populations wait to be taken.
        std::size_t waiting = 0;
    };

    // Starts the worker at once, on the series from its start or from where
    // another computation of the same series stopped.
    TimeSeriesRun(std::int32_t n, double a, double b, double R, QObject* parent = nullptr)
        : TimeSeriesRun(model::SeriesProgress(), n, a, b, R, Limits(), parent)
    { }
    TimeSeriesRun(std::int32_t n, double a, double b, double R, Limits limits,
                  QObject* parent = nullptr)
        : TimeSeriesRun(model::SeriesProgress(), n, a, b, R, limits, parent)
    { }
    TimeSeriesRun(const model::SeriesProgress& from, std::int32_t n, double a, double b, double R,
                  Limits limits, QObject* parent = nullptr);
    // Cancels the worker and waits for it: 1024 generations at most.
    ~TimeSeriesRun() override;

    void cancel();
    // Populations as the worker hands them over: their ys, and each run of
    // them within one of the time chart's blocks of points
    // (chart::SeriesStore::BlockSize of them from point 1 of the series)
    // with its first y and extremes, as the chart's appendTrajectory takes
    // them. The worker takes them while the batch is in its cache; the
    // window's thread would read the ys again from memory.
    struct Batch
    {
        std::vector<double> ys;
        std::vector<chart::SeriesStore::Run> runs;
    };

    // The points after those taken before, in order and in the batches
    // they were computed in: the first y is that of point taken() + 1 as it
    // was before the call.
    std::deque<Batch> takePopulations();
    // Batches taken, for the worker to fill again; optional.
    void giveBack(std::deque<Batch>&& batches);
    // The points before the first one to take: those the run started after,
    // and those taken since.
    std::int64_t taken() const { return taken_; }
    State state() const;

signals:
    void filling();
    void finished();

private:
    void work(std::stop_token stop, model::SeriesProgress at, std::int32_t n, double a, double b,
              double R);
    bool handOver(const std::stop_token& stop, Batch& batch);
    void wake();
    void woken();

    // The worker's only way to the taker's thread: an eventfd the taker's
    // event loop watches. Unlike a queued call, it allocates nothing the
    // other thread reads, and all the worker publishes is behind mutex_.
    struct EventFd
    {
        EventFd();
        ~EventFd();
        int fd;
    };

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable_any room_;
    std::deque<Batch> batches_;
    std::vector<Batch> spare_;  // given back, for the worker to fill again
    State state_;
    std::int64_t taken_ = 0;  // the taker's own count
    bool finishedSent_ = false;
    EventFd wakeup_;
    QSocketNotifier notifier_;
    // Last, so it is stopped and joined before anything it uses goes.
    std::jthread worker_;
};

// A long calculation as the window shows it: the time chart takes the
// worker's points whenever it asks, so the worker never waits and its few
// batches go round; the strip shows the progress once every TakeInterval,
// and the chart is repainted with it as often as its repaints take at most
// 1/PaintShare of the time, so the window's thread stays a small share of
// the work. After ProgressDelay (counted from the click) the progress strip
// shows, with «Отмена» (or Escape) to cancel. The window stays usable
// meanwhile. The end comes in two steps: ended() says
// the worker is done, and finish(), called by the window when it is ready
// for a failure's box, appends the last points and ends the run.
class Calculation : public QObject
{
    Q_OBJECT

public:
    // The window's controls the calculation uses: the chart it fills, and
    // the strip with its label, bar and cancel button, hidden when idle.
    struct Controls
    {
        chart::LineChart* chart = nullptr;
        QWidget* progress = nullptr;
        QLabel* label = nullptr;
        QProgressBar* bar = nullptr;
        QPushButton* cancel = nullptr;
    };

    static constexpr int ProgressDelay = 500;  // ms
    static constexpr int TakeInterval = 200;   // ms
    static constexpr int PaintShare = 50;      // the chart's repaints: 2 % of the time

    // window: where Escape cancels and where the focus goes back after a run.
    Calculation(const Controls& controls, QWidget* window);
    ~Calculation() override;

    // Goes on with the time series of a chart that holds its points up to
    // `from`, in a trajectory; a running one is stopped first. a and R are
    // kept for the b chart. The progress strip shows after progressDelay ms.
    void start(const model::SeriesProgress& from, std::int32_t n, double a, double b, double R,
               int progressDelay = ProgressDelay);
    // Cancels and waits for the worker, without an end: the points so far
    // stay as they are.
    void stop();
    // True from start() until finish() or stop().
    bool isRunning() const { return run_ != nullptr; }
    // The separators the progress text's generation counts are grouped
    // with, the window's as the chart's; the next count shown takes them.
    void setSeparators(const chart::ChartSeparators& separators) { separators_ = separators; }
    // True once ended() has been emitted, until finish() or stop().
    bool hasEnded() const { return ended_; }

    // How a time series ended, on either road: computed by the click or by
    // the worker.
    struct End
    {
        TimeSeriesRun::Outcome outcome = TimeSeriesRun::Outcome::Completed;
        std::exception_ptr error;  // of a failed series
        std::int64_t period = 0;   // of a series that repeats itself
        std::int32_t n = 0;
        double a = 0, R = 0;  // as read at the click
    };
    // After ended(): appends the last points and ends the run. The worker's
    // memory goes back to the system.
    End finish();

signals:
    void ended();

private:
    // Appends what the worker has computed; then, unless Nothing, shows the
    // progress on the strip and the points on the chart: Now, or Paced, at
    // a repaint of the chart at most every PaintShare times its last
    // repaint's cost.
    enum class Show { Nothing, Paced, Now };
    void take(Show show);
    void cancel();
    void closeProgress();

    Controls controls_;
    QPointer<QWidget> window_;
    QShortcut* escape_;
    QTimer takeTimer_;
    QTimer showTimer_;
    std::unique_ptr<TimeSeriesRun> run_;
    std::int32_t n_ = 0;
    double a_ = 0, R_ = 0;
    bool ended_ = false;
    bool unpainted_ = false;  // points appended since the chart's last repaint
    std::chrono::steady_clock::time_point painted_;  // the last paced repaint
    std::chrono::nanoseconds paintCost_ {0};         // its cost, in this thread's time
    chart::ChartSeparators separators_;
    // The control that had the focus when the run started; it gets it back
    // should the strip have taken it.
    QPointer<QWidget> focus_;
};

}  // namespace window
