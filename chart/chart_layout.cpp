// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TickPlan ZeroPlan()
{
    TickPlan plan;
    plan.ticks = {0.0L};
    plan.labels = {QStringLiteral("0")};
    return plan;
}

int WidestOf(const QStringList& texts, const TextMetrics& metrics)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.width(text));
    return widest;
}

// Left of the centre of [first, last] by half of width, kept within
// [low, high - width + 1] as far as the width allows.
int Centred(int first, int last, int width, int low, int high)
{
    const int left = (first + last + 1 - width) / 2;
    return std::max(low, std::min(left, high - width + 1));
}

}  // namespace

double ChartLayout::columnOf(long double x) const
{
    const long double span = bottomRange.upper - bottomRange.lower;
    return double(xl + (x - bottomRange.lower) / span * (xr - xl));
}

double ChartLayout::rowOf(long double y) const
{
    const long double span = leftRange.upper - leftRange.lower;
    return double(yb - (y - leftRange.lower) / span * (yb - yt));
}

long double ChartLayout::bottomAt(int column) const
{
    const AxisRange& r = bottomRange;
    return r.lower + (r.upper - r.lower) * (column - xl) / std::max(1, xr - xl);
}

long double ChartLayout::leftAt(int row) const
{
    const AxisRange& r = leftRange;
    return r.lower + (r.upper - r.lower) * (yb - row) / std::max(1, yb - yt);
}

ChartLayout LayOutChart(const LayoutInput& in)
{
    ChartLayout l;
    l.size = in.size;
    l.bottomRange = in.bottomRange;
    l.leftRange = in.leftRange;
    const int w = in.size.width();
    const int h = in.size.height();
    const int marginX = qRound(0.03 * w);
    const int marginY = qRound(0.04 * h);
    const TextMetrics& label = in.labelFont;
    const TextMetrics& axisTitle = in.axisTitleFont;

    // Step 1: the rows. A left label is centred on its tick, so the highest
    // and the lowest reach half a line beyond the plot: above, into the
    // title's gap; below, no further than the bottom labels' row.
    int top = marginY;
    int titleBottom = 0;  // the last row above the plot's texts
    if (!in.title.isEmpty()) {
        l.title = QRect(0, top, 0, in.titleFont.height);
        titleBottom = l.title.bottom();
        top += in.titleFont.height + TitleGap;
    }
    l.yt = std::max(top, titleBottom + 1 + label.height / 2);
    int bottom = h - 1 - marginY;
    if (!in.bottomTitle.isEmpty()) {
        l.bottomTitle = QRect(0, bottom + 1 - axisTitle.height, 0, axisTitle.height);
        bottom -= axisTitle.height + AxisTitleGap;
    }
    const int labelsTop = bottom + 1 - label.height;
    // Below the lowest row: the axis line's second row, the ticks, padding.
    const int below = std::max(1 + TickOut + LabelPadding, label.height - label.height / 2);
    l.yb = std::max(labelsTop - below, l.yt + 1);

    // Step 2: the left labels, whose widest places the plot's left edge.
    const int leftEdge = marginX + (in.leftTitle.isEmpty() ? 0 : axisTitle.height + AxisTitleGap);
    const int lineHeight = label.height;
    auto planLeft = [&](ChartNumberForm form) {
        return in.empty
            ? ZeroPlan()
            : PlanTicks(
                l.leftRange.lower, l.leftRange.upper, l.yb - l.yt,
                [lineHeight](const QString&) { return lineHeight; }, 0, in.separators, form);
    };
    auto leftOf = [&](const TickPlan& plan) {
        return leftEdge + WidestOf(plan.labels, label) + LabelPadding + TickOut + 1;
    };
    l.left = planLeft(ChartNumberForm::Grouped);
    l.xl = leftOf(l.left);

    // Step 3: the legend, as many rows as fit from its top down to the
    // plot's bottom, as wide as its widest; it places the plot's right edge.
    const int right = w - 1 - marginX;       // the shadow's last column
    l.rowHeight = in.legendFont.ascent + 1;  // digits have no descenders
    auto layLegend = [&](int legendTop, qsizetype rows = std::numeric_limits<int>::max()) {
        l.legend = QRect();
        l.legendTexts.clear();
        l.xr = right;
        if (in.empty)
            return;
        const int room = l.yb + 1 - legendTop - 2 - 2 * LegendPadding;
        const std::vector<double> values = in.firstValues(
            std::min<qsizetype>(rows, std::max(0, room / std::max(1, l.rowHeight))));
        if (values.empty())
            return;
        for (double v : values) {
            // In the exponent form a row takes the shorter of the two: 100
            // stays "100".
            const QString grouped = FormatChartNumber(v, in.separators);
            if (l.legendForm == ChartNumberForm::Grouped) {
                l.legendTexts.push_back(grouped);
                continue;
            }
            const QString exponent = FormatChartNumber(v, in.separators, l.legendForm);
            const TextMetrics& font = in.legendFont;
            l.legendTexts.push_back(font.width(exponent) < font.width(grouped) ? exponent
                                                                               : grouped);
        }
        const int width = 2 + 2 * LegendSide + LegendSample + LegendSampleGap
            + WidestOf(l.legendTexts, in.legendFont);
        const int height = 2 + 2 * LegendPadding + int(values.size()) * l.rowHeight;
        l.legend = QRect(right - LegendShadow - width + 1, legendTop, width, height);
        l.xr = l.legend.left() - LegendGap;
    };
    int legendTop = qRound(0.1 * h);
    layLegend(legendTop);

    // Step 4: grouped numbers that leave the plot too narrow give way to
    // the exponent form, the labels first (if each still reads its value),
    // then the legend's rows where it is the shorter.
    const int narrowest = w / NarrowestPlotShare;
    if (!in.empty && l.xr - l.xl < narrowest) {
        TickPlan shorter = planLeft(ChartNumberForm::Exponent);
        if (shorter.exact && leftOf(shorter) < l.xl) {
            l.left = std::move(shorter);
            l.leftForm = ChartNumberForm::Exponent;
            l.xl = leftOf(l.left);
        }
    }
    if (!in.empty && l.xr - l.xl < narrowest) {
        const QRect grouped = l.legend;
        l.legendForm = ChartNumberForm::Exponent;
        layLegend(legendTop);
        if (l.legend.width() >= grouped.width()) {
            l.legendForm = ChartNumberForm::Grouped;
            layLegend(legendTop);
        }
    }

    // Step 5: the title, centred over the part left of the legend, or over
    // the whole width when it is longer; then the legend starts below it.
    if (!in.title.isEmpty()) {
        const int width = in.titleFont.width(in.title);
        const int spanRight = l.legend.isNull() ? w - 1 - marginX : l.legend.left() - 1;
        const int left = width <= spanRight - marginX + 1
            ? Centred(marginX, spanRight, width, marginX, spanRight)
            : Centred(marginX, w - 1 - marginX, width, 1, w - 2);
        l.title = QRect(left, l.title.top(), width, l.title.height());
        if (!l.legend.isNull()
            && l.title.intersects(l.legend.adjusted(0, 0, LegendShadow, LegendShadow))) {
            legendTop = l.title.bottom() + 2;
            layLegend(legendTop);
        }
    }
    // Where the left labels leave the legend no room beside a plot of one
    // column, it keeps the first rows that fit, if any: a later row too long
    // would lie over the labels.
    while (!l.legend.isNull() && l.xr < l.xl + 1)
        layLegend(legendTop, l.legendTexts.size() - 1);
    l.xr = std::max(l.xr, l.xl + 1);

    // Step 6: the bottom labels over the plot's width; they may reach
    // beyond its ends as far as the panel's bevel.
    const int gap = std::max(4, label.width(QStringLiteral(" ")));
    l.bottom = in.empty
        ? ZeroPlan()
        : PlanTicks(l.bottomRange.lower, l.bottomRange.upper, l.xr - l.xl, label.width, gap,
                    in.separators, ChartNumberForm::Grouped, LabelRoom {l.xl - 3, w - 3 - l.xr});
    for (std::size_t i = 0; i < l.bottom.ticks.size(); ++i) {
        const int width = label.width(l.bottom.labels[qsizetype(i)]);
        const int centre = int(std::lround(l.columnOf(l.bottom.ticks[i])));
        l.bottomLabels.emplace_back(centre - width / 2, labelsTop, width, label.height);
    }
    const int labelRight = l.xl - 2 - TickOut - LabelPadding;
    for (std::size_t i = 0; i < l.left.ticks.size(); ++i) {
        const int width = label.width(l.left.labels[qsizetype(i)]);
        const int middle = int(std::lround(l.rowOf(l.left.ticks[i])));
        l.leftLabels.emplace_back(labelRight - width + 1, middle - label.height / 2, width,
                                  label.height);
    }

    // Step 7: the legend's rows, the axis titles their full length.
    const int textLeft = l.legend.left() + 1 + LegendSide + LegendSample + LegendSampleGap;
    const int textRight = l.legend.right() - 1 - LegendSide;
    for (qsizetype i = 0; i < l.legendTexts.size(); ++i) {
        const int rowTop = l.legend.top() + 1 + LegendPadding + int(i) * l.rowHeight;
        l.legendRows.emplace_back(QPoint(textLeft, rowTop),
                                  QPoint(textRight, rowTop + l.rowHeight - 1));
    }
    if (!in.bottomTitle.isEmpty()) {
        const int width = axisTitle.width(in.bottomTitle);
        l.bottomTitle = QRect(Centred(l.xl, l.xr, width, marginX, w - 1 - marginX),
                              l.bottomTitle.top(), width, axisTitle.height);
    }
    if (!in.leftTitle.isEmpty()) {
        const int length = axisTitle.width(in.leftTitle);
        l.leftTitle = QRect(marginX, Centred(l.yt, l.yb, length, titleBottom + 1, labelsTop - 1),
                            axisTitle.height, length);
    }
    return l;
}
