// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/calculation.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <malloc.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "chart/line_chart.h"
#include "model/recurrence.h"
#include "model/series.h"

namespace window {

// ------------------------------------------------------------ the worker --

TimeSeriesRun::EventFd::EventFd()
    : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

TimeSeriesRun::EventFd::~EventFd()
{
    close(fd);
}

namespace {

// The batch's runs, taken while its ys are in this thread's cache: on the
// window's thread, some time later, they would come from memory.
void TakeRuns(TimeSeriesRun::Batch& batch, std::size_t filled, std::int64_t first)
{
    chart::SeriesStore::TakeRuns(qsizetype(first), std::span(batch.ys).first(filled), batch.runs);
}

// A batch for the worker to fill, of the given size.
void Prepare(TimeSeriesRun::Batch& batch, std::size_t size)
{
    if (batch.ys.size() != size)
        batch.ys = std::vector<double>(size);
    batch.runs.clear();
    batch.runs.reserve(size / std::size_t(chart::SeriesStore::BlockSize) + 2);
}

}  // namespace

TimeSeriesRun::TimeSeriesRun(const model::SeriesProgress& from, std::int32_t n, double a, double b,
                             double R, Limits limits, QObject* parent)
    : QObject(parent)
    , limits_(limits)
    , taken_(from.emitted)
    , notifier_(wakeup_.fd, QSocketNotifier::Read)
{
    connect(&notifier_, &QSocketNotifier::activated, this, &TimeSeriesRun::woken);
    // The new thread inherits this one's floating-point environment, so its
    // points are the ones this thread would compute.
    worker_ = std::jthread([this, from, n, a, b, R](std::stop_token stop) {
        work(std::move(stop), from, n, a, b, R);
    });
}

TimeSeriesRun::~TimeSeriesRun() = default;

void TimeSeriesRun::cancel()
{
    worker_.request_stop();
}

void TimeSeriesRun::work(std::stop_token stop, model::SeriesProgress at, std::int32_t n, double a,
                         double b, double R)
{
    Batch batch;
    Prepare(batch, limits_.batchSize);
    std::size_t filled = 0;
    std::int64_t first = at.emitted;  // the points before the batch
    std::uint32_t asked = 0;
    Outcome outcome = Outcome::Completed;
    std::exception_ptr error;
    std::int64_t period = 0;
    try {
        // A cancel ends the series where a failure of a generation would,
        // within 1024 of them: a few microseconds later is as good as at once.
        for (;;) {
            const Filled step = FillPopulations(at, n, a, b, R, batch.ys, filled, asked, period,
                                                [&stop] { return stop.stop_requested(); });
            if (step == Filled::Ended)
                break;
            TakeRuns(batch, filled, first);
            if (step == Filled::Stopped || !handOver(stop, batch)) {
                outcome = Outcome::Cancelled;
                break;
            }
            first += std::int64_t(filled);
            filled = 0;
        }
    } catch (...) {
        outcome = Outcome::Failed;
        error = std::current_exception();
    }
    if (outcome != Outcome::Cancelled)
        TakeRuns(batch, filled, first);
    batch.ys.resize(filled);
    {
        const std::lock_guard lock(mutex_);
        if (!batch.ys.empty())
            batches_.push_back(std::move(batch));
        state_.outcome = outcome;
        state_.error = error;
        state_.period = period;
    }
    wake();
}

bool TimeSeriesRun::handOver(const std::stop_token& stop, Batch& batch)
{
    bool ask = false;
    {
        std::unique_lock lock(mutex_);
        // A stop keeps the batch here, for the end.
        if (!room_.wait(lock, stop, [this] { return batches_.size() < limits_.batchesAhead; }))
            return false;
        batches_.push_back(std::move(batch));
        ask = batches_.size() == limits_.askAt || batches_.size() == (limits_.batchesAhead + 1) / 2;
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (ask)
        wake();
    // A batch of its own only until the taker gives batches back: after
    // that the same few go round, with no new pages to fault in and no
    // memory the allocator keeps after the run.
    Prepare(batch, limits_.batchSize);
    return true;
}

void TimeSeriesRun::wake()
{
    eventfd_write(wakeup_.fd, 1);
}

void TimeSeriesRun::woken()
{
    eventfd_t count = 0;
    eventfd_read(wakeup_.fd, &count);
    bool ended = false;
    {
        const std::lock_guard lock(mutex_);
        ended = state_.outcome != Outcome::Running && !finishedSent_;
        finishedSent_ = finishedSent_ || ended;
    }
    if (ended)
        emit finished();
    else
        emit filling();
}

std::deque<TimeSeriesRun::Batch> TimeSeriesRun::takePopulations()
{
    std::deque<Batch> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(batches_);
    }
    room_.notify_all();
    for (const Batch& batch : taken)
        taken_ += std::ssize(batch.ys);
    return taken;
}

void TimeSeriesRun::giveBack(std::deque<Batch>&& batches)
{
    const std::lock_guard lock(mutex_);
    for (Batch& batch : batches) {
        if (batch.ys.size() == limits_.batchSize && spare_.size() < limits_.batchesAhead)
            spare_.push_back(std::move(batch));
    }
}

TimeSeriesRun::State TimeSeriesRun::state() const
{
    const std::lock_guard lock(mutex_);
    State state = state_;
    for (const Batch& batch : batches_)
        state.waiting += batch.ys.size();
    return state;
}

// ------------------------------------------------------- the calculation --

namespace {

// The worker's batches were made in its own malloc arena and freed here;
// glibc keeps what a long run freed (some 11 MB) resident in that arena
// until asked.
void GiveMemoryBack()
{
    malloc_trim(0);
}

}  // namespace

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

    // A repaint recomputes a few hundred generations for each pixel column,
    // some milliseconds: 1 to 2 on the integral path, 6 to 8 on the
    // logarithm's (b = 10,5). So the strip shows the progress five times a
    // second, however often the worker asks for a take, and the chart is
    // repainted with it as long as its repaints stay within 1/PaintShare of
    // the time: on the logarithm path about three times a second.
    takeTimer_.setInterval(TakeInterval);
    connect(&takeTimer_, &QTimer::timeout, this, [this] { take(Show::Paced); });
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(ProgressDelay);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (run_ && !ended_) {
            take(Show::Paced);
            controls_.progress->show();
        }
    });
}

Calculation::~Calculation()
{
    // The worker stops before the chart it feeds is gone.
    stop();
}

void Calculation::start(const model::SeriesProgress& from, std::int32_t n, double a, double b,
                        double R, int progressDelay)
{
    stop();
    n_ = n;
    a_ = a;
    R_ = R;
    ended_ = false;
    painted_ = {};
    paintCost_ = {};
    focus_ = QApplication::focusWidget();
    controls_.bar->setRange(0, n);
    controls_.bar->setValue(0);
    run_ = std::make_unique<TimeSeriesRun>(from, n, a, b, R, TimeSeriesRun::Limits());
    connect(run_.get(), &TimeSeriesRun::filling, this, [this] { take(Show::Nothing); });
    connect(run_.get(), &TimeSeriesRun::finished, this, [this] {
        ended_ = true;
        takeTimer_.stop();
        showTimer_.stop();
        emit ended();
    });
    escape_->setEnabled(true);
    takeTimer_.start();
    showTimer_.start(std::max(0, progressDelay));
}

void Calculation::stop()
{
    takeTimer_.stop();
    showTimer_.stop();
    escape_->setEnabled(false);
    if (run_) {
        run_.reset();
        GiveMemoryBack();
    }
    // The points taken since the last repaint stay, and are shown.
    if (unpainted_)
        controls_.chart->update();
    unpainted_ = false;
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

namespace {

// This thread's CPU time: a repaint's cost without the worker's share of a
// core they may have to share.
std::chrono::nanoseconds ThreadTime()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

void Calculation::take(Show show)
{
    if (!run_)
        return;
    std::int64_t first = run_->taken() + 1;
    std::deque<TimeSeriesRun::Batch> batches = run_->takePopulations();
    for (const TimeSeriesRun::Batch& batch : batches) {
        controls_.chart->appendTrajectory(double(first), batch.ys, batch.runs,
                                          chart::LineChart::Repaint::Later);
        first += std::ssize(batch.ys);
        unpainted_ = true;
    }
    run_->giveBack(std::move(batches));
    if (show == Show::Nothing)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (unpainted_ && show == Show::Now) {
        controls_.chart->update();
        unpainted_ = false;
    } else if (unpainted_ && now - painted_ >= PaintShare * paintCost_) {
        const auto before = ThreadTime();
        controls_.chart->repaint();
        paintCost_ = ThreadTime() - before;
        painted_ = now;
        unpainted_ = false;
    }
    // Counts below 2^53, so written exactly.
    controls_.label->setText(QStringLiteral("Расчёт численности от времени: поколение %1 из %2")
                                 .arg(chart::FormatChartNumber(double(run_->taken()), separators_),
                                      chart::FormatChartNumber(double(n_), separators_)));
    controls_.bar->setValue(int(run_->taken()));
}

Calculation::End Calculation::finish()
{
    take(Show::Now);
    const TimeSeriesRun::State state = run_->state();
    // Inside the worker's own signal, perhaps: it goes when the loop is back,
    // and the batches it kept for the worker go with it.
    connect(run_.get(), &QObject::destroyed, [] { GiveMemoryBack(); });
    run_->setParent(this);
    run_.release()->deleteLater();
    ended_ = false;
    escape_->setEnabled(false);
    closeProgress();
    return {state.outcome, state.error, state.period, n_, a_, R_};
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

}  // namespace window
