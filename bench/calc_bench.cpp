// SPDX-License-Identifier: GPL-3.0-or-later
// "Расчитать" and the animated tick through the real window, against naive
// forms of the same work in the same run, on Qt's offscreen platform.
//
//   calc_bench --benchmark_counters_tabular=true
//
// Calculate/<n>: the starting values, click to both charts painted (the
//   calculation's end waited for, then both charts' pending repaint run and
//   painted): ms; model_ms is every generation computed with no chart, which
//   the series' fixed point after about 500 spares ours. Baseline:
//   two plain charts fed point by point, fitted to their points and
//   painted through every point. peak_MB / baseline_peak_MB: the peak
//   resident memory of the process during each (VmHWM, reset before each
//   through /proc/self/clear_refs), base_MB: resident before either.
// Repaint/<n>: after a calculation of n that never repeats (b = 10,5, R = 20),
//   one scroll step of a right-button drag and one zoom drag on Chart1, each
//   to its repaint: ms per repaint.
//   Baseline: the plain chart of the same n points, its range moved and
//   painted through every point.
// Periodic, CycleWatch, Chaotic: long calculations; see each below.
// Tick/<population>: TForm1::Timer1Timer from its fields to the finished
//   picture and the fields written: tick_ms; screen_ms adds Image2's repaint.
//   Baseline: the same fields read and written, the step, and the picture
//   painted circle by circle (measured up to a million circles, estimated
//   above from the cost per circle: estimated = 1).
// speedup = baseline / ours throughout.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/line_chart.h"
#include "model/animation.h"
#include "model/dot_picture.h"
#include "model/recurrence.h"
#include "model/series.h"
#include "text/number_text.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/calculation.h"
#include "window/drawing_area.h"
#include "window/error_box.h"

using chart::LineChart;
using window::DrawingArea;
using window::SetUpApplication;
using window::TimeSeriesRun;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory in MB: the peak since the last reset, or now.
double StatusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;  // kB
    }
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Flush()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

template <class T>
T* Child(QWidget& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

struct Window
{
    TForm1 form;
    Window()
    {
        window::error_box::SetReporter(
            [](QWidget*, const QString& text) { qFatal("error box: %s", qPrintable(text)); });
        form.show();
        Flush();
    }
    ~Window() { window::error_box::SetReporter({}); }
    LineChart* chart(const char* name) { return Child<LineChart>(form, name); }

    // Click to both charts painted.
    double calculate(std::int32_t n, const QString& b = QString(), const QString& R = QString())
    {
        Child<QLineEdit>(form, "Edit1")->setText(QString::number(n));
        if (!b.isEmpty())
            Child<QLineEdit>(form, "Edit2")->setText(b);
        if (!R.isEmpty())
            Child<QLineEdit>(form, "Edit9")->setText(R);
        const auto start = Clock::now();
        Child<QPushButton>(form, "Button1")->click();
        if (form.isCalculating()) {
            QEventLoop loop;
            QObject::connect(&form, &TForm1::calculationEnded, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Flush();
        chart("Chart1")->repaint();
        chart("Chart2")->repaint();
        return MillisecondsSince(start);
    }
};

// The naive chart: it keeps every point, a point at a time, and paints the
// line through all of them, each mapped to its pixel, on a picture of the
// window's chart size.
struct PlainChart
{
    QVector<QPointF> points;
    QImage picture {297, 185, QImage::Format_ARGB32_Premultiplied};
    double left = 0, right = 1, bottom = 0, top = 1;

    void add(const model::Point& p) { points.push_back(QPointF(p.x, p.y)); }
    void setRange(double lower, double upper)
    {
        left = lower;
        right = upper;
    }
    // The axes fitted to the points, then painted.
    void fit()
    {
        if (!points.isEmpty()) {
            left = right = points.front().x();
            bottom = top = points.front().y();
        }
        for (const QPointF& p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            bottom = std::min(bottom, p.y());
            top = std::max(top, p.y());
        }
        paint();
    }
    void paint()
    {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::red, 0));
        QVector<QPointF> line;
        line.reserve(points.size());
        const double w = picture.width() - 1, h = picture.height() - 1;
        for (const QPointF& p : points)
            line.push_back(QPointF((p.x() - left) / (right - left) * w,
                                   h - (p.y() - bottom) / (top - bottom) * h));
        painter.drawPolyline(line);
    }
};

constexpr double A = 1, B = 0.1, R = 4;

double PlainCalculate(std::int32_t n, std::unique_ptr<PlainChart>& keep)
{
    const auto start = Clock::now();
    auto time = std::make_unique<PlainChart>();
    PlainChart sweep;
    model::ComputeTimeSeries(n, A, B, R, [&](model::Point p) { time->add(p); });
    model::ComputeBSweep(A, R, [&](model::Point p) { sweep.add(p); });
    time->fit();
    sweep.fit();
    const double ms = MillisecondsSince(start);
    keep = std::move(time);
    return ms;
}

void Calculate(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const double base = StatusMB("VmRSS");
    double ours = 0, plain = 0, peak = 0, plainPeak = 0;
    // The floor: the model's generations alone, on this thread.
    auto start = Clock::now();
    double last = 0;
    model::ComputeTimeSeries(n, A, B, R, [&](model::Point p) { last = p.y; });
    benchmark::DoNotOptimize(last);
    const double model = MillisecondsSince(start);
    for (auto _ : state) {
        {
            ResetPeak();
            Window window;
            ours = window.calculate(n);
            peak = StatusMB("VmHWM");
            if (window.chart("Chart1")->count() != n || window.chart("Chart2")->count() != 10)
                state.SkipWithError("the charts are not complete");
        }
        {
            ResetPeak();
            std::unique_ptr<PlainChart> keep;
            plain = PlainCalculate(n, keep);
            plainPeak = StatusMB("VmHWM");
        }
        state.SetIterationTime(ours / 1000);
    }
    state.counters["ms"] = ours;
    state.counters["model_ms"] = model;
    state.counters["baseline_ms"] = plain;
    state.counters["speedup"] = plain / ours;
    state.counters["base_MB"] = base;
    state.counters["peak_MB"] = peak;
    state.counters["baseline_peak_MB"] = plainPeak;
}
BENCHMARK(Calculate)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Today's path for a series: every generation computed and appended to a
// trajectory chart, with no look for a cycle; ms per generation, measured
// over count generations.
double PerGenerationMs(std::int32_t count, double a, double b, double r)
{
    LineChart chart;
    chart.beginTrajectory([=](double N) { return model::NextPopulation(N, a, b, r); });
    const auto start = Clock::now();
    model::ComputeTimeSeries(count, a, b, r, [&](model::Point p) { chart.append(p.x, p.y); });
    return MillisecondsSince(start) / count;
}

// Periodic/<b>: n = 2147483647 with a = 1, R = 4 (b = 0,1 settles on a fixed
// point after about 500 generations, b = 1 on 3 after 27): click to both
// charts painted, ms, against n = 100 in the same run (n100_ms; the goal is
// ratio = ms / n100_ms <= 3; the progress strip would show only after
// Calculation::ProgressDelay).
// Baseline: today's path, every generation computed and appended, estimated
// from its cost per generation over 10^6 of them (estimated = 1).
void Periodic(benchmark::State& state)
{
    constexpr std::int32_t n = 2147483647;
    const bool integral = state.range(0) == 1;
    const QString b = integral ? QStringLiteral("1") : QStringLiteral("0,1");
    double ms = 0, shortMs = 0, peak = 0;
    for (auto _ : state) {
        Window window;
        shortMs = window.calculate(100, b);
        ResetPeak();
        ms = window.calculate(n, b);
        peak = StatusMB("VmHWM");
        if (window.chart("Chart1")->count() != n || window.chart("Chart2")->count() != 10)
            state.SkipWithError("the charts are not complete");
        state.SetIterationTime(ms / 1000);
    }
    const double baseline = PerGenerationMs(1'000'000, A, integral ? 1.0 : B, R) * n;
    state.counters["ms"] = ms;
    state.counters["n100_ms"] = shortMs;
    state.counters["ratio"] = ms / shortMs;
    state.counters["peak_MB"] = peak;
    state.counters["baseline_ms"] = baseline;
    state.counters["estimated"] = 1;
    state.counters["speedup"] = baseline / ms;
}
BENCHMARK(Periodic)->ArgName("b_is_1")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// CycleWatch/<b>: the look for a cycle on a series that never repeats
// (a = 1, R = 20; b = 10,5 on the logarithm path, b = 4 on the integral
// one), n = 10^6 on this thread: ComputeTimeSeriesUntilCycle against plain
// ComputeTimeSeries, taken in turns, each the best of 25 (short runs, many
// of them: on a shared machine the best of a few long ones still varies by
// a few per cent); cost = ours / baseline - 1 (the goal is at most 2 %).
void CycleWatch(benchmark::State& state)
{
    constexpr std::int32_t n = 1'000'000;
    const double b = state.range(0) == 4 ? 4.0 : 10.5;
    double ours = 1e300, plain = 1e300;
    for (auto _ : state) {
        for (int round = 0; round < 25; ++round) {
            double sum = 0;
            auto start = Clock::now();
            model::ComputeTimeSeries(n, 1.0, b, 20.0, [&](model::Point p) { sum += p.y; });
            plain = std::min(plain, MillisecondsSince(start));
            benchmark::DoNotOptimize(sum);
            bool repeated = false;
            start = Clock::now();
            model::ComputeTimeSeriesUntilCycle(
                n, 1.0, b, 20.0, [&](model::Point p) { sum += p.y; },
                [&](std::int64_t) { repeated = true; });
            ours = std::min(ours, MillisecondsSince(start));
            benchmark::DoNotOptimize(sum);
            if (repeated)
                state.SkipWithError("the series repeats");
        }
        state.SetIterationTime(ours / 1000);
    }
    state.counters["ms"] = ours;
    state.counters["baseline_ms"] = plain;
    state.counters["cost_percent"] = 100 * (ours / plain - 1);
}
BENCHMARK(CycleWatch)
    ->ArgName("b")
    ->Arg(10)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double CpuMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The series that never repeat within the n they run, on both paths of a
// generation: the logarithm's (b = 10,5, R = 20, which does enter a cycle
// of 405,901,310 after 95,034,025 generations; a = 1, b = 2,5, R = 5, which
// does not within 2^31 − 1) and the integral power's (b = 3, R = 3;
// b = 4, R = 20).
struct NeverRepeating
{
    const char* b;
    const char* R;
    double bValue, RValue;
};
constexpr NeverRepeating Chaotics[]
    = {{"10,5", "20", 10.5, 20}, {"2,5", "5", 2.5, 5}, {"3", "3", 3, 3}, {"4", "20", 4, 20}};

// Chaotic/<row>/<n>: "Расчитать" with a = 1 and a row of Chaotics above,
// through the window: click to both charts painted (ms), the process's CPU
// time meanwhile (cpu_ms) and the window thread's share of it
// (window_cpu_ms, window_share = window_cpu_ms / cpu_ms), peak_MB (VmHWM,
// reset before the click), and RssAnon before the click and after the end
// (anon_before_MB, anon_after_MB; anon_trimmed_MB after a further
// malloc_trim(0), the same if the end gave the worker's arena back).
// Baseline: the model's own generations on this thread (model_ms).
// cpu_per_wall = cpu_ms / ms (goal <= 1.1 on two cores); wall_per_model =
// ms / model_ms (goal <= 1.05, on one core (taskset -c N) and on two).
void Chaotic(benchmark::State& state)
{
    const NeverRepeating& row = Chaotics[state.range(0)];
    const auto n = static_cast<std::int32_t>(state.range(1));
    double ms = 0, cpu = 0, windowCpu = 0, peak = 0, anonBefore = 0, anonAfter = 0, anonTrimmed = 0;
    auto start = Clock::now();
    double last = 0;
    model::ComputeTimeSeries(n, 1.0, row.bValue, row.RValue, [&](model::Point p) { last = p.y; });
    benchmark::DoNotOptimize(last);
    const double model = MillisecondsSince(start);
    for (auto _ : state) {
        Window window;
        Child<QLineEdit>(window.form, "Edit8")->setText(QStringLiteral("1"));
        anonBefore = StatusMB("RssAnon");
        ResetPeak();
        const double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double windowStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        ms = window.calculate(n, QString::fromLatin1(row.b), QString::fromLatin1(row.R));
        cpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        windowCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID) - windowStart;
        peak = StatusMB("VmHWM");
        Flush();
        anonAfter = StatusMB("RssAnon");
        malloc_trim(0);
        anonTrimmed = StatusMB("RssAnon");
        if (window.chart("Chart1")->count() != n || window.chart("Chart2")->count() != 10)
            state.SkipWithError("the charts are not complete");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = cpu;
    state.counters["window_cpu_ms"] = windowCpu;
    state.counters["window_share"] = windowCpu / cpu;
    state.counters["model_ms"] = model;
    state.counters["cpu_per_wall"] = cpu / ms;
    state.counters["wall_per_model"] = ms / model;
    state.counters["peak_MB"] = peak;
    state.counters["anon_before_MB"] = anonBefore;
    state.counters["anon_after_MB"] = anonAfter;
    state.counters["anon_trimmed_MB"] = anonTrimmed;
}
BENCHMARK(Chaotic)
    ->ArgNames({"row", "n"})
    ->ArgsProduct({{0, 1, 2, 3}, {10'000'000, 100'000'000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Worker/<row>/<batch>/<ahead>: the worker alone, n = 10^7 of a row of
// Chaotics, with the limits given (the window's: 65536 and 64), its batches
// taken (and given back) whenever it asks and at its end, with no chart: ms
// against the model's own generations on this thread (model_ms).
// ratio = ms / model_ms: the hand-over's whole cost.
void Worker(benchmark::State& state)
{
    const NeverRepeating& row = Chaotics[state.range(0)];
    constexpr std::int32_t n = 10'000'000;
    double ms = 0, model = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        double last = 0;
        model::ComputeTimeSeries(n, 1.0, row.bValue, row.RValue,
                                 [&](model::Point p) { last = p.y; });
        benchmark::DoNotOptimize(last);
        model = MillisecondsSince(start);
        start = Clock::now();
        TimeSeriesRun run(
            n, 1.0, row.bValue, row.RValue,
            TimeSeriesRun::Limits {std::size_t(state.range(1)), std::size_t(state.range(2))});
        std::int64_t taken = 0;
        auto take = [&] {
            std::deque<TimeSeriesRun::Batch> batches = run.takePopulations();
            for (const auto& batch : batches)
                taken += std::ssize(batch.ys);
            run.giveBack(std::move(batches));
        };
        QObject::connect(&run, &TimeSeriesRun::filling, take);
        QEventLoop loop;
        QObject::connect(&run, &TimeSeriesRun::finished, &loop, &QEventLoop::quit);
        loop.exec();
        take();
        ms = MillisecondsSince(start);
        if (taken != n)
            state.SkipWithError("not every population came");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["ms"] = ms;
    state.counters["model_ms"] = model;
    state.counters["ratio"] = ms / model;
}
BENCHMARK(Worker)
    ->ArgsProduct({{0, 1, 2, 3}, {1 << 16, 1 << 12}, {64}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Click/<chaotic>/<n>: "Расчитать" at the starting values (chaotic = 0) or
// at b = 10,5, R = 20 (chaotic = 1): click to both charts painted (ms) and
// the longest the window's thread is away from its event loop meanwhile
// (stall_ms: the click itself, or the longest gap between two timeouts of a
// 1-ms timer until the end). Baseline: the same with no limit on what the click
// computes, every point on the window's thread as a click did before
// (baseline_ms, baseline_stall_ms). The goal: stall_ms about 16 at most.
void Click(benchmark::State& state)
{
    const bool chaotic = state.range(0) == 1;
    const auto n = static_cast<std::int32_t>(state.range(1));
    const QString b = chaotic ? QStringLiteral("10,5") : QStringLiteral("0,1");
    const QString R = chaotic ? QStringLiteral("20") : QStringLiteral("4");
    // Click to painted, and the longest stall, with the given budget.
    auto measure = [&](Window& window, bool unlimited, double& stall) {
        window.form.setClickBudget(unlimited ? std::chrono::steady_clock::duration::max()
                                             : TForm1::ClickBudget);
        Child<QLineEdit>(window.form, "Edit1")->setText(QString::number(n));
        Child<QLineEdit>(window.form, "Edit2")->setText(b);
        Child<QLineEdit>(window.form, "Edit9")->setText(R);
        // A 1-ms timer runs at the loop's first turn after each
        // millisecond: a stall shows as a gap, at most 1 ms too long. (A
        // zero timer would keep the window's thread busy and, on one core,
        // slow the worker.)
        QTimer turn;
        turn.setTimerType(Qt::PreciseTimer);
        auto lastTurn = Clock::now();
        stall = 0;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            stall = std::max(stall, MillisecondsSince(lastTurn));
            lastTurn = Clock::now();
        });
        turn.start(1);
        const auto start = Clock::now();
        Child<QPushButton>(window.form, "Button1")->click();
        stall = std::max(stall, MillisecondsSince(start));
        lastTurn = Clock::now();
        if (window.form.isCalculating()) {
            QEventLoop loop;
            QObject::connect(&window.form, &TForm1::calculationEnded, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Flush();
        window.chart("Chart1")->repaint();
        window.chart("Chart2")->repaint();
        const double ms = MillisecondsSince(start);
        if (window.chart("Chart1")->count() != n || window.chart("Chart2")->count() != 10)
            state.SkipWithError("the charts are not complete");
        return ms;
    };
    double ms = 0, stall = 0, plain = 0, plainStall = 0;
    for (auto _ : state) {
        // Each in a window of its own, so neither pays the first layouts.
        {
            Window window;
            window.calculate(100);
            ms = measure(window, false, stall);
        }
        {
            Window window;
            window.calculate(100);
            plain = measure(window, true, plainStall);
        }
        state.SetIterationTime(ms / 1000);
    }
    state.counters["ms"] = ms;
    state.counters["stall_ms"] = stall;
    state.counters["baseline_ms"] = plain;
    state.counters["baseline_stall_ms"] = plainStall;
    state.counters["stall_ratio"] = plainStall / stall;
}
BENCHMARK(Click)
    ->ArgNames({"chaotic", "n"})
    ->ArgsProduct({{0, 1}, {100, 100'000, 1'000'000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void Repaint(benchmark::State& state)
{
    // A series that never repeats, so each column's range is recomputed from
    // the chart's checkpoints.
    const auto n = static_cast<std::int32_t>(state.range(0));
    Window window;
    window.calculate(n, QStringLiteral("10,5"), QStringLiteral("20"));
    LineChart* chart = window.chart("Chart1");
    const QRect plot = chart->plotRect();
    constexpr int Steps = 20;

    double scrollMs = 0, zoomMs = 0;
    for (auto _ : state) {
        // A right-button drag: every move scrolls, and is painted.
        QPoint at = plot.center();
        SendMouse(chart, QEvent::MouseButtonPress, Qt::RightButton, at);
        auto start = Clock::now();
        for (int i = 0; i < Steps; ++i) {
            at += QPoint(i % 2 ? -3 : 3, 0);
            SendMouse(chart, QEvent::MouseMove, Qt::RightButton, at);
            Flush();
            chart->repaint();
        }
        scrollMs = MillisecondsSince(start) / Steps;
        SendMouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, at);

        // Zooms into the middle, restored in between: each painted.
        start = Clock::now();
        for (int i = 0; i < Steps / 2; ++i) {
            const QPoint from = plot.topLeft() + QPoint(5, 5);
            const QPoint to
                = i % 2 ? plot.center() - QPoint(30, 30) : plot.center() + QPoint(20, 20);
            SendMouse(chart, QEvent::MouseButtonPress, Qt::LeftButton,
                      i % 2 ? plot.center() : from);
            SendMouse(chart, QEvent::MouseMove, Qt::LeftButton, to);
            SendMouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, to);
            Flush();
            chart->repaint();
        }
        zoomMs = MillisecondsSince(start) / (Steps / 2);
        state.SetIterationTime(scrollMs / 1000);
    }

    // The plain graph of the same points, scrolled.
    PlainChart plain;
    model::ComputeTimeSeries(n, A, 10.5, 20, [&](model::Point p) { plain.add(p); });
    plain.fit();
    const double lower = plain.left, size = plain.right - plain.left;
    const auto start = Clock::now();
    for (int i = 0; i < Steps; ++i) {
        plain.setRange(lower + (i % 2) * size / 100, lower + size + (i % 2) * size / 100);
        plain.paint();
    }
    const double plainMs = MillisecondsSince(start) / Steps;
    state.counters["scroll_ms"] = scrollMs;
    state.counters["zoom_ms"] = zoomMs;
    state.counters["baseline_ms"] = plainMs;
    state.counters["speedup"] = plainMs / std::max(scrollMs, zoomMs);
}
BENCHMARK(Repaint)->Arg(10'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The plain tick: the fields, the step, every circle in order.
double PlainTick(TForm1& form, model::DotPicture& picture, model::DotRandom& rng)
{
    const QChar sep = form.decimalSeparator();
    auto read = [&](const char* name) {
        return model::StoreDouble(text::ParseNumber(Child<QLineEdit>(form, name)->text(), sep));
    };
    const auto start = Clock::now();
    const double t = read("Edit3"), N = read("Edit4"), a = read("Edit5"), b = read("Edit6"),
                 r = read("Edit7");
    const model::DynamicState next = model::DynamicStep(t, N, a, b, r);
    picture.clear();
    picture.paintForward(rng, model::DotCount(next.N));
    benchmark::DoNotOptimize(picture.bits());
    const double values[] = {next.t, next.N, a, b, r};
    const char* names[] = {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};
    for (int i = 0; i < 5; ++i) {
        QLineEdit* field = Child<QLineEdit>(form, names[i]);
        const QString text = text::FormatNumber(values[i], sep);
        if (field->text() != text)
            field->setText(text);
    }
    return MillisecondsSince(start);
}

void Tick(benchmark::State& state)
{
    // Fields whose next population is the one named: a = 0 and R = 1 keep
    // it; 59049 = 3^10 is the starting texts' fixed point.
    const auto population = static_cast<double>(state.range(0));
    Window window;
    TForm1& form = window.form;
    const QChar sep = form.decimalSeparator();
    const QStringList names {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};
    const QStringList texts {"0", text::FormatNumber(population, sep), "0",
                             text::FormatNumber(0.1, sep), "1"};
    auto setFields = [&] {
        for (int i = 0; i < 5; ++i)
            Child<QLineEdit>(form, qPrintable(names[i]))->setText(texts[i]);
    };
    DrawingArea* area = Child<DrawingArea>(form, "Image2");
    double best = 1e300, screen = 1e300;
    for (auto _ : state) {
        setFields();
        const auto start = Clock::now();
        form.Timer1Timer();
        const double ms = MillisecondsSince(start);
        area->repaint();
        best = std::min(best, ms);
        screen = std::min(screen, MillisecondsSince(start));
        state.SetIterationTime(ms / 1000);
    }
    const std::int64_t count = model::DotCount(population);
    model::DotPicture picture;
    model::DotRandom rng(1);
    setFields();
    double plain;
    constexpr std::int64_t Measured = 1'000'000;
    if (count <= Measured) {
        plain = 1e300;
        for (int i = 0; i < 5; ++i)
            plain = std::min(plain, PlainTick(form, picture, rng));
        state.counters["estimated"] = 0;
    } else {
        // The cost per circle of a million, times the count.
        Child<QLineEdit>(form, "Edit4")->setText(text::FormatNumber(double(Measured), sep));
        double sample = 1e300;
        for (int i = 0; i < 5; ++i)
            sample = std::min(sample, PlainTick(form, picture, rng));
        plain = sample / double(Measured) * double(count);
        state.counters["estimated"] = 1;
    }
    state.counters["tick_ms"] = best;
    state.counters["screen_ms"] = screen;
    state.counters["baseline_ms"] = plain;
    state.counters["speedup"] = plain / best;
}
BENCHMARK(Tick)
    ->Arg(59049)
    ->Arg(9'000'000'000'000'000'000LL)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
