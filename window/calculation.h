// SPDX-License-Identifier: GPL-3.0-or-later
// Time series longer than a click computes: the worker that computes them,
// and the calculation that feeds its points to the time chart while the
// window goes on.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LineChart;
class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;
class QWidget;

// The time series of n generations, computed on a worker thread.
//
// The worker runs the model's ComputeTimeSeriesUntilCycle and nothing else:
// the model keeps no state, so the worker shares nothing with its owner but
// the populations it hands over. takePopulations() takes those computed so
// far, in order, from the thread that made the run; finished() reaches that
// thread once the worker is done, with the last of them still to take.
// cancel() stops the worker before its next generation, as a failure there
// would.
//
// The worker runs at most batchesAhead batches ahead of the taker and then
// waits, so a taker that falls behind holds a bounded number of populations.
class TimeSeriesRun : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, Completed, Failed, Cancelled };

    struct Limits
    {
        // 2^22 populations, 32 MB: about what the fastest generations
        // (some 25 ns each) fill between two takes of a calculation.
        std::size_t batchSize = 1 << 16;
        std::size_t batchesAhead = 64;
    };

    // Starts the worker at once.
    TimeSeriesRun(std::int32_t n, double a, double b, double R, QObject* parent = nullptr)
        : TimeSeriesRun(n, a, b, R, Limits(), parent)
    { }
    TimeSeriesRun(std::int32_t n, double a, double b, double R, Limits limits,
                  QObject* parent = nullptr);
    // Cancels the worker and waits for it: one generation at most.
    ~TimeSeriesRun() override;

    void cancel();
    // The ys of the points after those taken before, in order and in the
    // batches they were computed in: the first is the y of point taken() + 1
    // as it was before the call.
    std::deque<std::vector<double>> takePopulations();
    std::int64_t taken() const { return taken_; }
    // How many populations wait to be taken.
    std::size_t waiting() const;
    // Running while the worker runs. Once it has ended, its last
    // populations may still wait for takePopulations().
    Outcome outcome() const;
    // The ModelError that ended a failed run.
    std::exception_ptr error() const;
    // After a completed run whose series repeats itself: the last period
    // points of all the populations taken repeat until there are n; else 0.
    std::int64_t period() const;

signals:
    void finished();

private:
    struct Cancelled
    { };
    void work(std::int32_t n, double a, double b, double R);
    void handOver(std::vector<double>& batch);

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<std::vector<double>> batches_;
    std::atomic<bool> cancelled_ {false};
    Outcome outcome_ = Outcome::Running;
    std::exception_ptr error_;
    std::int64_t period_ = 0;
    std::int64_t taken_ = 0;  // the taker's own count
    std::thread worker_;
};

// A long calculation as the window shows it: the time chart fills as the
// worker goes, once every TakeInterval, so the window's thread stays a small
// share of the work; after ProgressDelay a progress strip in
// the window shows how far it is, with «Отмена» (or Escape) to cancel. The
// window stays usable meanwhile. The end comes in two steps: ended() says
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
        LineChart* chart = nullptr;
        QWidget* progress = nullptr;
        QLabel* label = nullptr;
        QProgressBar* bar = nullptr;
        QPushButton* cancel = nullptr;
    };

    static constexpr int ProgressDelay = 500;  // ms
    static constexpr int TakeInterval = 200;   // ms

    // window: where Escape cancels and where the focus goes back after a run.
    Calculation(const Controls& controls, QWidget* window);
    ~Calculation() override;

    // Starts the time series of a chart already cleared for its trajectory;
    // a running one is stopped first. a and R are kept for the b chart.
    void start(std::int32_t n, double a, double b, double R);
    // Cancels and waits for the worker, without an end: the points so far
    // stay as they are.
    void stop();
    // True from start() until finish() or stop().
    bool isRunning() const { return run_ != nullptr; }
    // True once ended() has been emitted, until finish() or stop().
    bool hasEnded() const { return ended_; }

    struct End
    {
        TimeSeriesRun::Outcome outcome;
        std::exception_ptr error;  // of a failed run
        double a, R;               // as read at the click
    };
    // After ended(): appends the last points (and the repetition of a cycle)
    // and ends the run.
    End finish();

signals:
    void ended();

private:
    void take();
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
    // The control that had the focus when the run started; it gets it back
    // should the strip have taken it.
    QPointer<QWidget> focus_;
};
