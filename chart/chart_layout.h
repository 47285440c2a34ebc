// SPDX-License-Identifier: GPL-3.0-or-later
// Where each part of a chart goes: a pure function from the chart's size,
// the metrics of its fonts, its texts, its axes' ranges and the values of
// its legend to the rectangles of everything the chart paints. It paints
// nothing and reads no font itself, so its rules can be checked on any
// sizes and values. The rules are those of line_chart.h: every text whole,
// the plot gets what the texts leave, long numbers in the exponent form
// where grouped ones would leave the plot too narrow.
#pragma once

#include <functional>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "chart/line_chart_format.h"
#include "chart/line_chart_ticks.h"

namespace chart {

// Pixel room between and around the parts.
constexpr int TickOut = 4;       // a major tick, outside the axis line
constexpr int SubTickOut = 2;    // a minor tick
constexpr int AxisLine = 2;      // the axis lines' width
constexpr int LabelPadding = 2;  // between a tick's end and its label
constexpr int TitleGap = 5;      // below the chart's title
constexpr int AxisTitleGap = 2;  // between the axis labels and the axis title
constexpr int LegendGap = 8;     // between the plot and the legend
constexpr int LegendShadow = 3;
constexpr int LegendPadding = 1;  // inside the legend's frame, above and below
constexpr int LegendSide = 3;     // inside the legend's frame, left and right
constexpr int LegendSample = 16;  // length of a row's line sample
constexpr int LegendSampleGap = 4;

// A range of an axis, in the values of the points.
struct AxisRange
{
    long double lower = -1;
    long double upper = 1;
};

// What the layout needs of a font.
struct TextMetrics
{
    int height = 0;  // of a line
    int ascent = 0;
    std::function<int(const QString&)> width;
};

struct LayoutInput
{
    QSize size;
    TextMetrics titleFont, axisTitleFont, labelFont, legendFont;
    QString title, bottomTitle, leftTitle;  // an empty title takes no room
    // Without points each axis shows one "0" at its middle and there is
    // no legend.
    bool empty = true;
    AxisRange bottomRange, leftRange;
    // The ys of the first count points, fewer when there are fewer.
    std::function<std::vector<double>(qsizetype count)> firstValues;
    ChartSeparators separators;
};

struct ChartLayout
{
    QSize size;
    // The plot: pixel columns of the first and last points, rows of the
    // highest and lowest. The axis lines lie outside it, left and below.
    int xl = 0, xr = 0, yt = 0, yb = 0;
    AxisRange bottomRange, leftRange;
    TickPlan bottom, left;
    std::vector<QRect> bottomLabels, leftLabels;  // one per label
    ChartNumberForm leftForm = ChartNumberForm::Grouped;
    QRect title, bottomTitle;
    QRect leftTitle;  // the room the turned title takes, upright
    QRect legend;     // the white box, without its shadow; null without a legend
    QStringList legendTexts;
    std::vector<QRect> legendRows;  // the room of each row's text
    int rowHeight = 0;
    // Exponent: each row in the shorter of the two forms.
    ChartNumberForm legendForm = ChartNumberForm::Grouped;

    QRect plot() const { return QRect(QPoint(xl, yt), QPoint(xr, yb)); }
    // The pixel of a value on each axis, and back.
    double columnOf(long double x) const;
    double rowOf(long double y) const;
    long double bottomAt(int column) const;
    long double leftAt(int row) const;
};

// The plot is never narrower than this share of the chart's width because
// of grouped numbers (see line_chart.h).
constexpr int NarrowestPlotShare = 3;  // a third

ChartLayout LayOutChart(const LayoutInput& in);

}  // namespace chart
