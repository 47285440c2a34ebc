// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculation.h"

#include <QMetaObject>

#include <utility>

#include "recurrence.h"

TimeSeriesRun::TimeSeriesRun(std::int32_t n, double a, double b, double R, QObject* parent)
    : QObject(parent)
{
    // The new thread inherits this one's floating-point environment, so its
    // points are the ones this thread would compute.
    worker_ = std::thread([this, n, a, b, R] { work(n, a, b, R); });
}

TimeSeriesRun::~TimeSeriesRun()
{
    cancel();
    worker_.join();
}

void TimeSeriesRun::cancel()
{
    cancelled_.store(true, std::memory_order_relaxed);
    const std::lock_guard lock(mutex_);
    room_.notify_all();
}

void TimeSeriesRun::work(std::int32_t n, double a, double b, double R)
{
    std::vector<model::Point> batch;
    batch.reserve(BatchSize);
    Outcome outcome = Outcome::Completed;
    std::exception_ptr error;
    try {
        model::ComputeTimeSeries(n, a, b, R, [this, &batch](model::Point p) {
            // Checked before each generation: a cancel ends the series where
            // a failure of this generation would.
            if (cancelled_.load(std::memory_order_relaxed))
                throw Cancelled {};
            batch.push_back(p);
            if (batch.size() == BatchSize)
                handOver(batch);
        });
    } catch (const Cancelled&) {
        outcome = Outcome::Cancelled;
    } catch (...) {
        outcome = Outcome::Failed;
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        if (!batch.empty())
            batches_.push_back(std::move(batch));
        outcome_ = outcome;
        error_ = error;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void TimeSeriesRun::handOver(std::vector<model::Point>& batch)
{
    bool announce = false;
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] {
            return batches_.size() < MaxBatchesAhead || cancelled_.load(std::memory_order_relaxed);
        });
        if (cancelled_.load(std::memory_order_relaxed))
            throw Cancelled {};
        batches_.push_back(std::move(batch));
        announce = !std::exchange(announced_, true);
    }
    if (announce)
        QMetaObject::invokeMethod(
            this, [this] { emit pointsReady(); }, Qt::QueuedConnection);
    batch = std::vector<model::Point>();
    batch.reserve(BatchSize);
}

std::vector<model::Point> TimeSeriesRun::takePoints()
{
    std::deque<std::vector<model::Point>> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(batches_);
        announced_ = false;
        room_.notify_all();
    }
    std::vector<model::Point> points;
    if (taken.size() == 1)
        return std::move(taken.front());
    std::size_t total = 0;
    for (const auto& b : taken)
        total += b.size();
    points.reserve(total);
    for (const auto& b : taken)
        points.insert(points.end(), b.begin(), b.end());
    return points;
}

TimeSeriesRun::Outcome TimeSeriesRun::outcome() const
{
    const std::lock_guard lock(mutex_);
    return outcome_;
}

std::exception_ptr TimeSeriesRun::error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}
