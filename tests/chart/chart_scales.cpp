// SPDX-License-Identifier: GPL-3.0-or-later
// The chart at the screen's scale (QT_SCALE_FACTOR, one run a scale), its
// picture read in device pixels: every grid line, outline and axis line,
// tick and legend line sample is one width all along and as wide as every
// other of its kind, and the series' line, a straight one here, lights one
// pixel a column.
//   chart_scales   (exit status 0 when all holds, else what fails on stderr)
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "chart/line_chart.h"
#include "tests/support/chart_test_support.h"

using chart::LineChart;

namespace {

int failures = 0;

void Check(bool holds, const char* what, int a = 0, int b = 0)
{
    if (!holds) {
        std::fprintf(stderr, "chart_scales: %s (%d, %d)\n", what, a, b);
        ++failures;
    }
}

const QColor Gray(128, 128, 128);

// Runs of consecutive indices in [from, to] where holds(i), as (first, size).
std::vector<std::pair<int, int>> Runs(int from, int to, const std::function<bool(int)>& holds)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = from; i <= to; ++i) {
        if (!holds(i))
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == i)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LineChart chart;
    chart_test::DressAsTimeChart(chart);
    for (int i = 1; i <= 50; ++i)
        chart.append(i, 100 * i);
    chart.show();
    chart_test::Settle();
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    const int k = std::max(1, qRound(scale));
    auto device = [scale](int logical) { return int(std::ceil(logical * scale - 0.5)); };
    auto is = [&image](int x, int y, const QColor& c) { return image.pixelColor(x, y) == c; };
    const QRect logical = chart.plotRect();
    const QRect plot(QPoint(device(logical.left()), device(logical.top())),
                     QPoint(device(logical.right()), device(logical.bottom())));
    std::printf("scale %g: %dx%d, plot %d,%d to %d,%d, lines %d px\n", scale, image.width(),
                image.height(), plot.left(), plot.top(), plot.right(), plot.bottom(), k);

    // The grid: rows and columns inside the outline that are mostly grey.
    const QRect inside = plot.adjusted(k, k, -k, -k);
    auto greyIn = [&](bool row, int i) {
        int n = 0;
        const int last = row ? inside.right() : inside.bottom();
        for (int j = row ? inside.left() : inside.top(); j <= last; ++j)
            n += row ? is(j, i, Gray) : is(i, j, Gray);
        return n;
    };
    const auto rows = Runs(inside.top(), inside.bottom(),
                           [&](int y) { return greyIn(true, y) > inside.width() / 5; });
    const auto columns = Runs(inside.left(), inside.right(),
                              [&](int x) { return greyIn(false, x) > inside.height() / 5; });
    Check(rows.size() >= 2 && columns.size() >= 2, "grid lines found", int(rows.size()),
          int(columns.size()));
    auto inRun = [](const std::vector<std::pair<int, int>>& runs, int i) {
        for (const auto& [first, size] : runs)
            if (i >= first && i < first + size)
                return true;
        return false;
    };
    for (const auto& [first, size] : columns) {
        Check(size == k, "a vertical grid line is k wide", first, size);
        // Along it, each row away from the horizontal lines is all dot or
        // all gap across the line's width.
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (inRun(rows, y))
                continue;
            int grey = 0, red = 0;
            for (int x = first; x < first + size; ++x) {
                grey += is(x, y, Gray);
                red += is(x, y, Qt::red);
            }
            // Where the series' line crosses, it covers part of the width.
            Check(red > 0 || grey == 0 || grey == size, "a vertical grid line's width along it",
                  first, y);
        }
    }
    for (const auto& [first, size] : rows) {
        Check(size == k, "a horizontal grid line is k wide", first, size);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (inRun(columns, x))
                continue;
            int grey = 0, red = 0;
            for (int y = first; y < first + size; ++y) {
                grey += is(x, y, Gray);
                red += is(x, y, Qt::red);
            }
            Check(red > 0 || grey == 0 || grey == size, "a horizontal grid line's width along it",
                  x, first);
        }
    }

    // The outline and the axis lines: the black run across each edge, at
    // every pixel of the middle half of its length (the series' line meets
    // the edges only at its ends).
    auto blackRun = [&](int x, int y, int dx, int dy) {
        while (!is(x, y, Qt::black))
            x += dx, y += dy;
        int n = 0;
        for (; is(x, y, Qt::black); x += dx, y += dy)
            ++n;
        return n;
    };
    const int quarterW = plot.width() / 4, quarterH = plot.height() / 4;
    for (int y = plot.top() + quarterH; y <= plot.bottom() - quarterH; ++y) {
        if (inRun(rows, y))
            continue;
        Check(blackRun(plot.left() + k, y, -1, 0) == 2 * k, "the left axis line is 2k wide", y);
        Check(blackRun(plot.right(), y, 1, 0) == k, "the outline's right edge is k wide", y);
    }
    for (int x = plot.left() + quarterW; x <= plot.right() - quarterW; ++x) {
        if (inRun(columns, x))
            continue;
        Check(blackRun(x, plot.bottom() - k, 0, 1) == 2 * k, "the bottom axis line is 2k wide", x);
        Check(blackRun(x, plot.top(), 0, 1) == k, "the outline's top edge is k wide", x);
    }

    // The ticks below the bottom axis line: grey runs along the row just
    // under it, each k wide.
    const int tickRow = plot.bottom() + 2 * k;
    const auto ticks = Runs(0, image.width() - 1, [&](int x) { return is(x, tickRow, Gray); });
    Check(ticks.size() >= 3, "ticks found", int(ticks.size()));
    for (const auto& [first, size] : ticks)
        Check(size == k, "a tick is k wide", first, size);

    // The legend's line samples: red runs in the legend, each k rows of the
    // same length.
    const QRect legendLogical = chart.legendRect();
    const QRect legend(QPoint(device(legendLogical.left()), device(legendLogical.top())),
                       QPoint(device(legendLogical.right()), device(legendLogical.bottom())));
    auto redIn = [&](int y) {
        int n = 0;
        for (int x = legend.left(); x <= legend.right(); ++x)
            n += is(x, y, Qt::red);
        return n;
    };
    const auto samples = Runs(legend.top(), legend.bottom(), [&](int y) { return redIn(y) > 0; });
    Check(samples.size() >= 5, "legend samples found", int(samples.size()));
    for (const auto& [first, size] : samples) {
        Check(size == k, "a legend sample is k high", first, size);
        for (int y = first; y < first + size; ++y)
            Check(redIn(y) == redIn(samples.front().first), "legend samples are one length", y);
    }

    // The series' straight line, less steep than the diagonal: one pixel in
    // every column of the plot.
    for (int x = plot.left(); x <= plot.right(); ++x) {
        int red = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            red += is(x, y, Qt::red);
        Check(red == 1, "the series' line lights one pixel a column", x, red);
    }
    if (argc > 1)
        image.save(QString::fromLocal8Bit(argv[1]));
    return failures == 0 ? 0 : 1;
}
