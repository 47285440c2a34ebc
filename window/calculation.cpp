// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculation.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <utility>

#include "line_chart.h"
#include "recurrence.h"
#include "series.h"

// ------------------------------------------------------------ the worker --

TimeSeriesRun::TimeSeriesRun(std::int32_t n, double a, double b, double R, Limits limits,
                             QObject* parent)
    : QObject(parent)
    , limits_(limits)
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
    std::vector<double> batch;
    batch.reserve(limits_.batchSize);
    Outcome outcome = Outcome::Completed;
    std::exception_ptr error;
    std::int64_t period = 0;
    try {
        model::ComputeTimeSeriesUntilCycle(
            n, a, b, R,
            [this, &batch](model::Point p) {
                // Checked before each generation: a cancel ends the series
                // where a failure of this generation would.
                if (cancelled_.load(std::memory_order_relaxed))
                    throw Cancelled {};
                batch.push_back(p.y);
                if (batch.size() == limits_.batchSize)
                    handOver(batch);
            },
            [&period](std::int64_t p) { period = p; });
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
        period_ = period;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void TimeSeriesRun::handOver(std::vector<double>& batch)
{
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] {
            return batches_.size() < limits_.batchesAhead
                || cancelled_.load(std::memory_order_relaxed);
        });
        if (cancelled_.load(std::memory_order_relaxed))
            throw Cancelled {};
        batches_.push_back(std::move(batch));
    }
    batch = std::vector<double>();
    batch.reserve(limits_.batchSize);
}

std::deque<std::vector<double>> TimeSeriesRun::takePopulations()
{
    std::deque<std::vector<double>> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(batches_);
        room_.notify_all();
    }
    for (const auto& batch : taken)
        taken_ += std::ssize(batch);
    return taken;
}

std::size_t TimeSeriesRun::waiting() const
{
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& b : batches_)
        count += b.size();
    return count;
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

std::int64_t TimeSeriesRun::period() const
{
    const std::lock_guard lock(mutex_);
    return period_;
}

// ------------------------------------------------------- the calculation --

Calculation::Calculation(const Controls& controls, QWidget* window)
    : controls_(controls)
    , window_(window)
    , escape_(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &Calculation::cancel);
    connect(controls_.cancel, &QPushButton::clicked, this, &Calculation::cancel);
    controls_.progress->hide();

    // Each take appends and repaints the chart, and a repaint recomputes a
    // few hundred generations for each pixel column: five times a second
    // shows the progress and costs the window's thread some 4 % of the
    // worker's time; ten would cost twice that.
    takeTimer_.setInterval(TakeInterval);
    connect(&takeTimer_, &QTimer::timeout, this, &Calculation::take);
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(ProgressDelay);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (run_ && !ended_) {
            take();
            controls_.progress->show();
        }
    });
}

Calculation::~Calculation()
{
    // The worker stops before the chart it feeds is gone.
    stop();
}

void Calculation::start(std::int32_t n, double a, double b, double R)
{
    stop();
    n_ = n;
    a_ = a;
    R_ = R;
    ended_ = false;
    focus_ = QApplication::focusWidget();
    controls_.bar->setRange(0, n);
    controls_.bar->setValue(0);
    run_ = std::make_unique<TimeSeriesRun>(n, a, b, R);
    connect(run_.get(), &TimeSeriesRun::finished, this, [this] {
        ended_ = true;
        takeTimer_.stop();
        showTimer_.stop();
        emit ended();
    });
    escape_->setEnabled(true);
    takeTimer_.start();
    showTimer_.start();
}

void Calculation::stop()
{
    takeTimer_.stop();
    showTimer_.stop();
    escape_->setEnabled(false);
    run_.reset();
    ended_ = false;
    closeProgress();
}

void Calculation::cancel()
{
    if (!run_)
        return;
    // The strip goes at once; the points computed so far come with the end.
    run_->cancel();
    escape_->setEnabled(false);
    closeProgress();
}

void Calculation::take()
{
    if (!run_)
        return;
    std::int64_t first = run_->taken() + 1;
    for (const std::vector<double>& ys : run_->takePopulations()) {
        controls_.chart->appendTrajectory(double(first), ys);
        first += std::ssize(ys);
    }
    const QLocale locale = QLocale::system();
    controls_.label->setText(
        QStringLiteral("Расчёт численности от времени: поколение %1 из %2")
            .arg(locale.toString(qlonglong(run_->taken())), locale.toString(n_)));
    controls_.bar->setValue(int(run_->taken()));
}

Calculation::End Calculation::finish()
{
    take();
    const End end {run_->outcome(), run_->error(), a_, R_};
    const std::int64_t period = run_->period();
    // Inside the worker's own signal, perhaps: it goes when the loop is back.
    run_->setParent(this);
    run_.release()->deleteLater();
    ended_ = false;
    escape_->setEnabled(false);
    closeProgress();
    // The series repeats its last cycle up to n: the chart takes that as
    // it stands, without a point for each repetition.
    if (period > 0)
        controls_.chart->repeatLastPoints(period, n_);
    return end;
}

void Calculation::closeProgress()
{
    QWidget* strip = controls_.progress;
    const bool hadFocus = strip->isAncestorOf(QApplication::focusWidget());
    strip->hide();
    // The cancel button had the focus: it goes back where it was before the
    // run, not to whatever follows in the tab order.
    if (hadFocus || (window_ && window_->isActiveWindow() && !QApplication::focusWidget())) {
        if (focus_ && focus_->isVisible())
            focus_->setFocus(Qt::OtherFocusReason);
    }
}
