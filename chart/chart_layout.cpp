// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {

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

// What the steps share besides the layout: the panel's margins and the rows
// and columns found on the way.
struct Frame
{
    int marginX = 0, marginY = 0;
    int titleBottom = 0;  // the last row above the plot's texts
    int labelsTop = 0;    // the bottom labels' row
    int leftEdge = 0;     // the left labels' first column, right of the left title
    int shadowRight = 0;  // the legend shadow's last column
    int legendTop = 0;
};

Frame FrameOf(const LayoutInput& in)
{
    Frame f;
    f.marginX = qRound(0.03 * in.size.width());
    f.marginY = qRound(0.04 * in.size.height());
    f.leftEdge = f.marginX + (in.leftTitle.isEmpty() ? 0 : in.axisTitleFont.height + AxisTitleGap);
    f.shadowRight = in.size.width() - 1 - f.marginX;
    f.legendTop = qRound(0.1 * in.size.height());
    return f;
}

// Step 1: the rows. A left label is centred on its tick, so the highest and
// the lowest reach half a line beyond the plot: above, into the title's
// gap; below, no further than the bottom labels' row.
void LayRows(const LayoutInput& in, Frame& f, ChartLayout& l)
{
    const TextMetrics& label = in.labelFont;
    const TextMetrics& axisTitle = in.axisTitleFont;
    int top = f.marginY;
    if (!in.title.isEmpty()) {
        l.title = QRect(0, top, 0, in.titleFont.height);
        f.titleBottom = l.title.bottom();
        top += in.titleFont.height + TitleGap;
    }
    l.yt = std::max(top, f.titleBottom + 1 + label.height / 2);
    int bottom = in.size.height() - 1 - f.marginY;
    if (!in.bottomTitle.isEmpty()) {
        l.bottomTitle = QRect(0, bottom + 1 - axisTitle.height, 0, axisTitle.height);
        bottom -= axisTitle.height + AxisTitleGap;
    }
    f.labelsTop = bottom + 1 - label.height;
    // Below the lowest row: the axis line's second row, the ticks, padding.
    const int below = std::max(1 + TickOut + LabelPadding, label.height - label.height / 2);
    l.yb = std::max(f.labelsTop - below, l.yt + 1);
}

// The left axis's ticks in a form; its labels are a line apart at least.
TickPlan PlanLeft(const LayoutInput& in, const ChartLayout& l, ChartNumberForm form)
{
    if (in.empty)
        return ZeroPlan();
    const int lineHeight = in.labelFont.height;
    return PlanTicks(
        l.leftRange.lower, l.leftRange.upper, l.yb - l.yt,
        [lineHeight](const QString&) { return lineHeight; }, 0, in.separators, form);
}

// The plot's left column with the widest of the plan's labels left of it.
int PlotLeftOf(const LayoutInput& in, const Frame& f, const TickPlan& plan)
{
    return f.leftEdge + WidestOf(plan.labels, in.labelFont) + LabelPadding + TickOut + 1;
}

// Step 2: the left labels, whose widest places the plot's left edge.
void PlaceLeftAxis(const LayoutInput& in, const Frame& f, ChartLayout& l)
{
    l.left = PlanLeft(in, l, ChartNumberForm::Grouped);
    l.xl = PlotLeftOf(in, f, l.left);
}

// The legend's texts of values in the layout's legend form: in the exponent
// form a row takes the shorter of the two, so 100 stays "100".
QStringList LegendTexts(const LayoutInput& in, const std::vector<double>& values,
                        ChartNumberForm form)
{
    QStringList texts;
    for (double v : values) {
        const QString grouped = FormatChartNumber(v, in.separators);
        if (form == ChartNumberForm::Grouped) {
            texts.push_back(grouped);
            continue;
        }
        const QString exponent = FormatChartNumber(v, in.separators, form);
        const TextMetrics& font = in.legendFont;
        texts.push_back(font.width(exponent) < font.width(grouped) ? exponent : grouped);
    }
    return texts;
}

// Step 3, and again after each change of its form or top: the legend, as
// many rows as fit from its top down to the plot's bottom (rows at most), as
// wide as its widest; it places the plot's right edge.
void LayLegend(const LayoutInput& in, const Frame& f, ChartLayout& l,
               qsizetype rows = std::numeric_limits<int>::max())
{
    l.legend = QRect();
    l.legendTexts.clear();
    l.xr = f.shadowRight;
    if (in.empty)
        return;
    const int room = l.yb + 1 - f.legendTop - 2 - 2 * LegendPadding;
    const std::vector<double> values
        = in.firstValues(std::min<qsizetype>(rows, std::max(0, room / std::max(1, l.rowHeight))));
    if (values.empty())
        return;
    l.legendTexts = LegendTexts(in, values, l.legendForm);
    const int width = 2 + 2 * LegendSide + LegendSample + LegendSampleGap
        + WidestOf(l.legendTexts, in.legendFont);
    const int height = 2 + 2 * LegendPadding + int(values.size()) * l.rowHeight;
    l.legend = QRect(f.shadowRight - LegendShadow - width + 1, f.legendTop, width, height);
    l.xr = l.legend.left() - LegendGap;
}

bool PlotTooNarrow(const LayoutInput& in, const ChartLayout& l)
{
    return !in.empty && l.xr - l.xl < in.size.width() / NarrowestPlotShare;
}

// Step 4: grouped numbers that leave the plot too narrow give way to the
// exponent form, the labels first (if each still reads its value), then
// the legend's rows where it is the shorter.
void GiveWayToExponents(const LayoutInput& in, const Frame& f, ChartLayout& l)
{
    if (PlotTooNarrow(in, l)) {
        TickPlan shorter = PlanLeft(in, l, ChartNumberForm::Exponent);
        if (shorter.exact && PlotLeftOf(in, f, shorter) < l.xl) {
            l.left = std::move(shorter);
            l.leftForm = ChartNumberForm::Exponent;
            l.xl = PlotLeftOf(in, f, l.left);
        }
    }
    if (PlotTooNarrow(in, l)) {
        const QRect grouped = l.legend;
        l.legendForm = ChartNumberForm::Exponent;
        LayLegend(in, f, l);
        if (l.legend.width() >= grouped.width()) {
            l.legendForm = ChartNumberForm::Grouped;
            LayLegend(in, f, l);
        }
    }
}

// Step 5: the title, centred over the part left of the legend, or over the
// whole width when it is longer; then the legend starts below it.
void PlaceTitle(const LayoutInput& in, Frame& f, ChartLayout& l)
{
    if (in.title.isEmpty())
        return;
    const int w = in.size.width();
    const int width = in.titleFont.width(in.title);
    const int spanRight = l.legend.isNull() ? w - 1 - f.marginX : l.legend.left() - 1;
    const int left = width <= spanRight - f.marginX + 1
        ? Centred(f.marginX, spanRight, width, f.marginX, spanRight)
        : Centred(f.marginX, w - 1 - f.marginX, width, 1, w - 2);
    l.title = QRect(left, l.title.top(), width, l.title.height());
    if (!l.legend.isNull()
        && l.title.intersects(l.legend.adjusted(0, 0, LegendShadow, LegendShadow))) {
        f.legendTop = l.title.bottom() + 2;
        LayLegend(in, f, l);
    }
}

// Where the left labels leave the legend no room beside a plot of one
// column, it keeps the first rows that fit, if any: a later row too long
// would lie over the labels.
void KeepRowsBesideThePlot(const LayoutInput& in, const Frame& f, ChartLayout& l)
{
    while (!l.legend.isNull() && l.xr < l.xl + 1)
        LayLegend(in, f, l, l.legendTexts.size() - 1);
}

// Step 6: the bottom labels over the plot's width; they may reach beyond its
// ends as far as the panel's bevel.
void PlaceBottomAxis(const LayoutInput& in, const Frame& f, ChartLayout& l)
{
    const TextMetrics& label = in.labelFont;
    const int gap = std::max(4, label.width(QStringLiteral(" ")));
    l.bottom = in.empty ? ZeroPlan()
                        : PlanTicks(l.bottomRange.lower, l.bottomRange.upper, l.xr - l.xl,
                                    label.width, gap, in.separators, ChartNumberForm::Grouped,
                                    LabelRoom {l.xl - 3, in.size.width() - 3 - l.xr});
    for (std::size_t i = 0; i < l.bottom.ticks.size(); ++i) {
        const int width = label.width(l.bottom.labels[qsizetype(i)]);
        const int centre = int(std::lround(l.columnOf(l.bottom.ticks[i])));
        l.bottomLabels.emplace_back(centre - width / 2, f.labelsTop, width, label.height);
    }
}

// The left labels, each right-aligned beside its tick and centred on it.
void PlaceLeftLabels(const LayoutInput& in, ChartLayout& l)
{
    const TextMetrics& label = in.labelFont;
    const int labelRight = l.xl - 2 - TickOut - LabelPadding;
    for (std::size_t i = 0; i < l.left.ticks.size(); ++i) {
        const int width = label.width(l.left.labels[qsizetype(i)]);
        const int middle = int(std::lround(l.rowOf(l.left.ticks[i])));
        l.leftLabels.emplace_back(labelRight - width + 1, middle - label.height / 2, width,
                                  label.height);
    }
}

// Step 7: the legend's rows, the axis titles their full length.
void PlaceLegendRows(ChartLayout& l)
{
    const int textLeft = l.legend.left() + 1 + LegendSide + LegendSample + LegendSampleGap;
    const int textRight = l.legend.right() - 1 - LegendSide;
    for (qsizetype i = 0; i < l.legendTexts.size(); ++i) {
        const int rowTop = l.legend.top() + 1 + LegendPadding + int(i) * l.rowHeight;
        l.legendRows.emplace_back(QPoint(textLeft, rowTop),
                                  QPoint(textRight, rowTop + l.rowHeight - 1));
    }
}

void PlaceAxisTitles(const LayoutInput& in, const Frame& f, ChartLayout& l)
{
    const TextMetrics& axisTitle = in.axisTitleFont;
    if (!in.bottomTitle.isEmpty()) {
        const int width = axisTitle.width(in.bottomTitle);
        l.bottomTitle
            = QRect(Centred(l.xl, l.xr, width, f.marginX, in.size.width() - 1 - f.marginX),
                    l.bottomTitle.top(), width, axisTitle.height);
    }
    if (!in.leftTitle.isEmpty()) {
        const int length = axisTitle.width(in.leftTitle);
        l.leftTitle
            = QRect(f.marginX, Centred(l.yt, l.yb, length, f.titleBottom + 1, f.labelsTop - 1),
                    axisTitle.height, length);
    }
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
    l.rowHeight = in.legendFont.ascent + 1;  // digits have no descenders
    Frame f = FrameOf(in);
    LayRows(in, f, l);
    PlaceLeftAxis(in, f, l);
    LayLegend(in, f, l);
    GiveWayToExponents(in, f, l);
    PlaceTitle(in, f, l);
    KeepRowsBesideThePlot(in, f, l);
    l.xr = std::max(l.xr, l.xl + 1);
    PlaceBottomAxis(in, f, l);
    PlaceLeftLabels(in, l);
    PlaceLegendRows(l);
    PlaceAxisTitles(in, f, l);
    return l;
}

}  // namespace chart
