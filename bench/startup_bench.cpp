// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from starting the process to the main window painted on screen
// with both charts drawn, on Qt's offscreen platform.
//
//   startup_bench --benchmark_counters_tabular=true
//
// Each run starts this program again as a child that does what the
// program's entry does (the application, its set-up, Form1 shown) and
// reports the moment the window and both charts have been painted, then
// ends; the time counts from just before the child is started (loading
// Qt included). Baseline: a child that shows one empty
// QWidget of the window's size, the floor of any Qt window. Counters:
// startup_ms (the best of the runs), baseline_ms, ratio = startup_ms /
// baseline_ms; text_ms and text_ratio, the same against a child whose
// widget shows one line of text, the floor of any window with a text (the
// font database set up, a font loaded, a line shaped and drawn).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "application_setup.h"
#include "line_chart.h"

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
        if (event->type() == QEvent::Paint) {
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

int RunChild(int argc, char** argv, const char* mode)
{
    QApplication application(argc, argv);
    if (std::strcmp(mode, "window") != 0) {
        QWidget bare;
        bare.resize(841, 660);
        // The floor of any window that shows a text: the font database set
        // up, a font loaded, a line shaped and drawn.
        std::optional<QLabel> label;
        if (std::strcmp(mode, "text") == 0)
            label.emplace(QStringLiteral("Численность от времени"), &bare);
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

void Startup(benchmark::State& state)
{
    double best = 1e300, baseline = 1e300, textBaseline = 1e300;
    for (auto _ : state) {
        const double ms = StartChild("window");
        const double bare = StartChild("bare");
        const double text = StartChild("text");
        if (ms < 0 || bare < 0 || text < 0) {
            state.SkipWithError("a child did not report its first paint");
            return;
        }
        best = std::min(best, ms);
        baseline = std::min(baseline, bare);
        textBaseline = std::min(textBaseline, text);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["startup_ms"] = best;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio"] = best / baseline;
    state.counters["text_ms"] = textBaseline;
    state.counters["text_ratio"] = best / textBaseline;
}
BENCHMARK(Startup)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* mode : {"window", "bare", "text"}) {
            if (argv[i] == std::string("--child=") + mode) {
                int childArgc = 1;
                return RunChild(childArgc, argv, mode);
            }
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
