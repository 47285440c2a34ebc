// SPDX-License-Identifier: GPL-3.0-or-later
// What showing a tick's picture costs at a screen's scale: the drawing
// area's own painting (each picture pixel a square of whole device pixels)
// against letting the painter stretch the picture by nearest neighbour to
// the area's device size, in the same run.
//
//   area_paint_bench --benchmark_counters_tabular=true
//
// Show/<scale × 100>: shown_ms the area's, baseline_ms the stretched one,
// ratio = shown_ms / baseline_ms (above 1: the area's way costs more).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "model/animation.h"
#include "window/drawing_area.h"

using window::DrawingArea;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The picture stretched to the area's device size as the painter does it.
QImage Stretched(const QImage& picture, qreal ratio)
{
    QImage shown(qRound(329 * ratio), qRound(217 * ratio), QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    QPainter painter(&shown);
    painter.fillRect(QRect(0, 0, 329, 217), Qt::white);
    painter.drawImage(QPoint(0, 0), picture);
    return shown;
}

void Show(benchmark::State& state)
{
    const qreal ratio = static_cast<qreal>(state.range(0)) / 100;
    DrawingArea area;
    area.resize(area.sizeHint());
    model::DotRandom rng(0);
    area.clear();
    area.paintDots(rng, 59049);  // 3^10, where the starting values settle
    // The picture the stretched way starts from, in the area's own format.
    const QImage picture = area.image().convertToFormat(QImage::Format_Indexed8,
                                                        {qRgb(255, 255, 255), qRgb(0, 0, 0)});
    double shownMs = 0;
    double baselineMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        QImage shown = area.shown(ratio);
        benchmark::DoNotOptimize(shown.bits());
        shownMs += MillisecondsSince(start);
        start = Clock::now();
        QImage stretched = Stretched(picture, ratio);
        benchmark::DoNotOptimize(stretched.bits());
        baselineMs += MillisecondsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["shown_ms"] = shownMs / n;
    state.counters["baseline_ms"] = baselineMs / n;
    state.counters["ratio"] = shownMs / baselineMs;
}

BENCHMARK(Show)->Arg(100)->Arg(125)->Arg(150)->Arg(175)->Arg(200)->Arg(300);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
