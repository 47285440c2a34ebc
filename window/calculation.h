// SPDX-License-Identifier: GPL-3.0-or-later
// The time series of a long calculation, computed on a worker thread so the
// window keeps answering.
//
// The worker runs the model's ComputeTimeSeries and nothing else: the model
// keeps no state, so the worker shares nothing with the window but the
// points it hands back. They come to the thread that made the run in
// batches: pointsReady() says some are waiting, takePoints() hands them
// over, finished() follows the last of them. cancel() stops the worker
// before its next generation, as a failure there would.
//
// The worker runs at most a few batches ahead of the taker, so a taker that
// falls behind holds a bounded number of points.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "series.h"

class TimeSeriesRun : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, Completed, Failed, Cancelled };

    static constexpr std::size_t BatchSize = 1 << 15;
    static constexpr std::size_t MaxBatchesAhead = 8;

    // Starts the worker at once.
    TimeSeriesRun(std::int32_t n, double a, double b, double R, QObject* parent = nullptr);
    // Cancels the worker and waits for it: one generation at most.
    ~TimeSeriesRun() override;

    void cancel();
    // The points computed since the last call, in order.
    std::vector<model::Point> takePoints();
    // Running while the worker runs. Once it has ended, its last points
    // may still wait for takePoints().
    Outcome outcome() const;
    // The ModelError that ended a failed run.
    std::exception_ptr error() const;

signals:
    void pointsReady();
    void finished();

private:
    struct Cancelled
    { };
    void work(std::int32_t n, double a, double b, double R);
    void handOver(std::vector<model::Point>& batch);

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<std::vector<model::Point>> batches_;
    bool announced_ = false;  // a pointsReady() is on its way
    std::atomic<bool> cancelled_ {false};
    Outcome outcome_ = Outcome::Running;
    std::exception_ptr error_;
    std::thread worker_;
};
