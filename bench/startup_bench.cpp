// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from starting the process to the main window painted on screen
// with both charts drawn, on Qt's offscreen platform and on a real X server.
//
//   xvfb-run -a -s '-screen 0 1400x900x24' startup_bench --benchmark_counters_tabular=true
//
// Startup/offscreen runs its children on the offscreen platform; Startup/x11
// on the X server of DISPLAY (Xvfb above: the window is created, mapped and
// painted on receiving the server's Expose, its drawing put to the server),
// and is skipped without one.
//
// Each run starts this program again as a child that does what the
// program's entry does (the application, its set-up, Form1 shown) and
// reports the moment the window and both charts have been painted, then
// ends; the time counts from just before the child is started (loading
// Qt included). Baseline: a child that shows one empty
// QWidget of the window's size, the floor of any Qt window. Counters:
// startup_ms (the best of the runs), baseline_ms, ratio = startup_ms /
// baseline_ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chart/line_chart.h"
#include "window/Unit1.h"
#include "window/application_setup.h"

using chart::LineChart;
using window::SetUpApplication;
using window::StartReadingFontConfiguration;

extern char** environ;

namespace {

long long MonotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

[[noreturn]] void Report()
{
    std::printf("%lld\n", MonotonicNs());
    std::fflush(stdout);
    std::_Exit(0);
}

// Waits for the first paint of the window, or of its charts, each of which
// paints itself whole.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* window, const QList<LineChart*>& charts)
        : window_(window)
        , charts_(charts)
    {
        window->installEventFilter(this);
        for (LineChart* chart : charts)
            chart->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window is painted on the screen only once the server has
        // exposed it (on the offscreen platform, as soon as it is shown).
        const QWindow* handle = window_->windowHandle();
        if (event->type() == QEvent::Paint && handle && handle->isExposed()) {
            if (watched == window_)
                windowPainted_ = true;
            else
                painted_.insert(watched);
            // A window covered by its children gets no paint event of its
            // own; the charts' are the last of its first paint.
            if ((windowPainted_ || !charts_.isEmpty()) && painted_.size() == charts_.size()) {
                // After this paint and the flush to the screen it belongs to.
                QMetaObject::invokeMethod(
                    this, [] { Report(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QWidget* window_;
    QList<LineChart*> charts_;
    QSet<QObject*> painted_;
    bool windowPainted_ = false;
};

int RunChild(int argc, char** argv, bool window)
{
    if (window)
        StartReadingFontConfiguration();
    QApplication application(argc, argv);
    if (!window) {
        QWidget bare;
        bare.resize(841, 660);
        PaintWatch watch(&bare, {});
        bare.show();
        return application.exec();
    }
    SetUpApplication();
    TForm1 Form1;
    PaintWatch watch(&Form1, Form1.findChildren<LineChart*>());
    Form1.show();
    return application.exec();
}

// Starts a child and returns the milliseconds to its report, or -1.
double StartChild(const char* mode)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = "/proc/self/exe";
    std::string arg = std::string("--child=") + mode;
    char* args[] = {self.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const long long start = MonotonicNs();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string out;
    char buffer[64];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, std::size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
        return -1;
    return double(std::stoll(out) - start) / 1e6;
}

void Startup(benchmark::State& state, const char* platform)
{
    if (std::strcmp(platform, "xcb") == 0 && qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run -a");
        return;
    }
    setenv("QT_QPA_PLATFORM", platform, 1);
    double best = 1e300, baseline = 1e300;
    for (auto _ : state) {
        // The X server tears down the last child's window while the next
        // one starts: each child starts on an idle server, and the two go
        // first in turn.
        const auto start = [](const char* mode) {
            usleep(100'000);
            return StartChild(mode);
        };
        const bool windowFirst = state.iterations() % 2 == 0;
        const double first = start(windowFirst ? "window" : "bare");
        const double second = start(windowFirst ? "bare" : "window");
        const double ms = windowFirst ? first : second;
        const double bare = windowFirst ? second : first;
        if (ms < 0 || bare < 0) {
            state.SkipWithError("a child did not report its first paint");
            return;
        }
        best = std::min(best, ms);
        baseline = std::min(baseline, bare);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["startup_ms"] = best;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio"] = best / baseline;
}
BENCHMARK_CAPTURE(Startup, offscreen, "offscreen")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, x11, "xcb")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=window") == 0
            || std::strcmp(argv[i], "--child=bare") == 0) {
            int childArgc = 1;
            return RunChild(childArgc, argv, std::strcmp(argv[i], "--child=window") == 0);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
