// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_chart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <qcustomplot.h>

#include "line_chart_format.h"
#include "line_chart_ticks.h"
#include "series_store.h"

namespace {

constexpr int kTickOut = 4;
constexpr int kSubTickOut = 2;
constexpr int kLabelPadding = 2;  // between a tick's end and its label
constexpr int kTitleGap = 5;      // below the chart's title
constexpr int kAxisTitleGap = 2;  // between the axis labels and the axis title
constexpr int kLegendGap = 8;     // between the plot and the legend
constexpr int kLegendShadow = 3;
constexpr int kLegendPadding = 1;  // inside the legend's frame, above and below
constexpr int kLegendSide = 3;     // inside the legend's frame, left and right
constexpr int kLegendSample = 16;  // length of a row's line sample
constexpr int kLegendSampleGap = 4;
constexpr int kZoomThreshold = 16;  // a zoom drag moves more than this both ways
// Up to this many points a pixel column in view, every point is drawn.
constexpr qsizetype kExactPerColumn = 4;

const QColor kGray(128, 128, 128);

// QCustomPlot ignores any axis range beyond 1e250 (about 2^830) or narrower
// than 1e-280, and populations reach 1.7e308. So each axis hands the plot its
// values times 2^exponent, chosen to keep the magnitudes it shows within
// [2^-200, 2^800]. Past the top the exponent moves to put them near 2^700
// (a growing series rescales at most three times before a double ends, and
// only values below 2^-751 of the same axis lose digits); below the bottom
// it moves them to 1, which loses nothing.
constexpr long double kScaledHigh = 0x1p800L;
constexpr long double kScaledLow = 0x1p-200L;
constexpr int kScaledTargetHigh = 700;
constexpr int kScaledTargetLow = 0;
// A kept range narrower than 2^-60 of the magnitudes around it would put the
// line's ends 2^60 plot widths away and its labels beyond a double's digits;
// a zoom or scroll that asks for one is refused.
constexpr long double kNarrowest = 0x1p-60L;

QFont ArialPixels(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QFont ArialPoints(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

// Paints one part of the chart's look on a layer of the plot.
class PaintedLayerable : public QCPLayerable
{
public:
    PaintedLayerable(QCustomPlot* plot, const QString& layer,
                     std::function<void(QCPPainter*)> paint)
        : QCPLayerable(plot, layer)
        , mPaint(std::move(paint))
    { }

protected:
    // The layer moves every clip rect one row up; keep the bottom row.
    QRect clipRect() const override { return mParentPlot->viewport().adjusted(0, 0, 0, 1); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter* painter) override { mPaint(painter); }

private:
    std::function<void(QCPPainter*)> mPaint;
};

// Hands the axis the ticks the chart has planned for its present layout.
class PlannedTicker : public QCPAxisTicker
{
public:
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;

    void generate(const QCPRange&, const QLocale&, QChar, int, QVector<double>& outTicks,
                  QVector<double>* outSubTicks, QVector<QString>* outLabels) override
    {
        outTicks = ticks;
        if (outSubTicks)
            *outSubTicks = subTicks;
        if (outLabels)
            *outLabels = labels;
    }
};

struct ColourRun
{
    qsizetype start;  // index of the run's first point
    QColor colour;
};

// The series' line: each segment takes the colour of the point at its end.
class SeriesGraph : public QCPGraph
{
public:
    SeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const std::vector<ColourRun>* runs)
        : QCPGraph(keyAxis, valueAxis)
        , mRuns(runs)
    { }

protected:
    // The axis maps its upper end one pixel past the axis rect (above it,
    // and right of it), where the highest and the last points lie; and the
    // layer moves every clip rect one row up, which would cut the lowest.
    QRect clipRect() const override { return QCPGraph::clipRect().adjusted(0, -1, 1, 1); }

    void draw(QCPPainter* painter) override
    {
        // Through pixel centres: an aliased line from a pixel's corner
        // would start in the pixel above the lowest point.
        painter->save();
        painter->translate(0.5, 0.5);
        drawRuns(painter);
        painter->restore();
    }

private:
    void drawRuns(QCPPainter* painter)
    {
        if (mRuns->size() <= 1) {
            QCPGraph::draw(painter);
            return;
        }
        const int n = mDataContainer->size();
        QVector<QPointF> lines;
        for (std::size_t r = 0; r < mRuns->size(); ++r) {
            // From the point before the run, so the segment into its first
            // point is drawn in its colour.
            const int begin = int(std::max<qsizetype>(0, (*mRuns)[r].start - 1));
            const int end = r + 1 < mRuns->size() ? int((*mRuns)[r + 1].start) : n;
            if (end - begin < 2)
                continue;
            getLines(&lines, QCPDataRange(begin, end));
            painter->setPen(QPen((*mRuns)[r].colour, mPen.widthF()));
            painter->setBrush(Qt::NoBrush);
            drawLinePlot(painter, lines);
        }
    }

    const std::vector<ColourRun>* mRuns;
};

// One axis' values: the extremes of its finite values, and the exponent its
// stored values are scaled by.
struct AxisData
{
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    int exponent = 0;

    bool hasValues() const { return min <= max; }
    long double magnitude() const
    {
        return hasValues() ? std::max(std::fabs(min), std::fabs(max)) : 0.0L;
    }
    void take(double v)
    {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    double stored(double v) const { return exponent == 0 ? v : std::ldexp(v, exponent); }
};

struct Range
{
    long double lower;
    long double upper;
};

bool ExponentFits(int exponent, long double magnitude)
{
    if (magnitude == 0)
        return true;
    const long double scaled = std::ldexp(magnitude, exponent);
    return scaled <= kScaledHigh && scaled >= kScaledLow;
}

int ExponentFor(long double magnitude)
{
    if (ExponentFits(0, magnitude))
        return 0;
    const int exponent = std::ilogb(magnitude);
    return (exponent > 0 ? kScaledTargetHigh : kScaledTargetLow) - exponent;
}

// A range the user may keep: finite, within a double, not absurdly narrow.
bool Keepable(const Range& r, long double dataMagnitude)
{
    const long double limit = std::numeric_limits<double>::max();
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper) || !(r.upper > r.lower))
        return false;
    if (std::fabs(r.lower) > limit || std::fabs(r.upper) > limit)
        return false;
    const long double around = std::max({std::fabs(r.lower), std::fabs(r.upper), dataMagnitude});
    return r.upper - r.lower >= around * kNarrowest;
}

TickPlan ZeroPlan()
{
    TickPlan plan;
    plan.ticks = {0.0L};
    plan.labels = {QStringLiteral("0")};
    return plan;
}

struct Layout
{
    bool valid = false;
    QSize size;
    // Pixel columns of the first and last points, rows of the highest and
    // lowest.
    int xl = 0, xr = 0, yt = 0, yb = 0;
    Range bottomRange {-1, 1}, leftRange {-1, 1};
    TickPlan bottom, left;
    ChartSeparators separators;
    QRect title, bottomTitle, leftTitle;  // the left title's box before turning
    QRect legend;
    int rowHeight = 0;
    QStringList legendTexts;
};

}  // namespace

struct LineChart::Private
{
    LineChart* q = nullptr;
    QCustomPlot* plot = nullptr;
    SeriesGraph* graph = nullptr;
    SeriesStore store;
    // What the plot draws of the store: the points in view, or per pixel
    // column its first point, its extremes and its last point.
    QSharedPointer<QCPGraphDataContainer> data;
    std::vector<ColourRun> viewRuns;
    QSharedPointer<PlannedTicker> bottomTicker {new PlannedTicker};
    QSharedPointer<PlannedTicker> leftTicker {new PlannedTicker};
    std::vector<ColourRun> runs;
    AxisData x, y;
    std::optional<std::pair<Range, Range>> kept;  // bottom, left
    QString title, bottomTitle, leftTitle;

    QFont titleFont = ArialPixels(12);
    QFont axisTitleFont = ArialPixels(12);
    QFont labelFont = ArialPoints(8);
    QFont legendFont = ArialPoints(8);

    mutable Layout layout;
    mutable bool layoutDirty = true;
    bool replotQueued = false;

    Qt::MouseButton dragButton = Qt::NoButton;
    QPoint dragStart, dragLast;
    std::optional<QRect> band;

    bool empty() const { return store.size() == 0; }

    Range AutoRange(const AxisData& a) const
    {
        if (!a.hasValues())
            return {-1, 1};
        if (a.min < a.max)
            return {a.min, a.max};
        // One value: it sits in the middle.
        const long double v = a.min;
        const long double half = std::max(1.0L, std::fabs(v) * 0x1p-40L);
        return {v - half, v + half};
    }
    Range shownBottom() const
    {
        return empty() ? Range {-1, 1} : kept ? kept->first : AutoRange(x);
    }
    Range shownLeft() const { return empty() ? Range {-1, 1} : kept ? kept->second : AutoRange(y); }

    QColor colourAt(qsizetype i) const
    {
        auto it
            = std::upper_bound(runs.begin(), runs.end(), i,
                               [](qsizetype index, const ColourRun& r) { return index < r.start; });
        return it == runs.begin() ? QColor(Qt::red) : std::prev(it)->colour;
    }

    // Moves an axis' exponent when its magnitudes leave the exponent's window.
    void updateExponents()
    {
        auto magnitude = [](const AxisData& a, const Range& r) {
            return std::max({a.magnitude(), std::fabs(r.lower), std::fabs(r.upper)});
        };
        const int ex = ExponentFits(x.exponent, magnitude(x, shownBottom()))
            ? x.exponent
            : ExponentFor(magnitude(x, shownBottom()));
        const int ey = ExponentFits(y.exponent, magnitude(y, shownLeft()))
            ? y.exponent
            : ExponentFor(magnitude(y, shownLeft()));
        x.exponent = ex;
        y.exponent = ey;
    }

    void changed()
    {
        layoutDirty = true;
        if (!replotQueued) {
            replotQueued = true;
            plot->replot(QCustomPlot::rpQueuedReplot);
        }
    }

    const Layout& currentLayout() const
    {
        if (layoutDirty || !layout.valid || layout.size != q->size()) {
            computeLayout();
            layoutDirty = false;
        }
        return layout;
    }

    void computeLayout() const;
    void applyLayout();
    void fillGraph(const Layout& l);
    void paintPanel(QCPPainter* p) const;
    void paintOutline(QCPPainter* p) const;
    void paintTexts(QCPPainter* p) const;
    void paintBand(QCPPainter* p) const;

    long double bottomAt(const Layout& l, int px) const
    {
        const Range& r = l.bottomRange;
        return r.lower + (r.upper - r.lower) * (px - l.xl) / std::max(1, l.xr - l.xl);
    }
    long double leftAt(const Layout& l, int py) const
    {
        const Range& r = l.leftRange;
        return r.lower + (r.upper - r.lower) * (l.yb - py) / std::max(1, l.yb - l.yt);
    }
    bool keep(const Range& bottom, const Range& left)
    {
        if (!Keepable(bottom, x.magnitude()) || !Keepable(left, y.magnitude()))
            return false;
        kept = std::make_pair(bottom, left);
        changed();
        return true;
    }
    void zoom(QPoint from, QPoint to);
    void scroll(QPoint delta);
    void restore()
    {
        kept.reset();
        changed();
    }
};

void LineChart::Private::computeLayout() const
{
    Layout l;
    l.valid = true;
    l.size = q->size();
    l.separators = SystemChartSeparators();
    const int w = l.size.width();
    const int h = l.size.height();
    const QFontMetrics titleMetrics(titleFont, q);
    const QFontMetrics axisTitleMetrics(axisTitleFont, q);
    const QFontMetrics labelMetrics(labelFont, q);
    const QFontMetrics legendMetrics(legendFont, q);
    const int marginX = qRound(0.03 * w);
    const int marginY = qRound(0.04 * h);

    // Step 1: the rows, from the top and from the bottom.
    int top = marginY;
    if (!title.isEmpty()) {
        l.title = QRect(0, top, 0, titleMetrics.height());
        top += titleMetrics.height() + kTitleGap;
    }
    l.yt = top;
    int bottom = h - 1 - marginY;
    if (!bottomTitle.isEmpty()) {
        l.bottomTitle
            = QRect(0, bottom + 1 - axisTitleMetrics.height(), 0, axisTitleMetrics.height());
        bottom -= axisTitleMetrics.height() + kAxisTitleGap;
    }
    bottom -= labelMetrics.height() + kLabelPadding + kTickOut;
    l.yb = std::max(bottom, l.yt + 1);

    // Step 2: the left labels, whose widths place the plot's left edge.
    l.leftRange = shownLeft();
    const int lineHeight = labelMetrics.height();
    l.left = empty() ? ZeroPlan()
                     : PlanTicks(
                         l.leftRange.lower, l.leftRange.upper, l.yb - l.yt,
                         [lineHeight](const QString&) { return lineHeight; }, 0, l.separators);
    int labelWidth = 0;
    for (const QString& label : l.left.labels)
        labelWidth = std::max(labelWidth, labelMetrics.horizontalAdvance(label));
    labelWidth = std::min(labelWidth, w * 3 / 10);
    int left = marginX;
    if (!leftTitle.isEmpty()) {
        l.leftTitle = QRect(left, 0, axisTitleMetrics.height(), 0);
        left += axisTitleMetrics.height() + kAxisTitleGap;
    }
    l.xl = left + labelWidth + kLabelPadding + kTickOut + 1;

    // Step 3: the legend, as many rows as fit from 10 % of the height down
    // to the plot's bottom; its width places the plot's right edge.
    int right = w - 1 - marginX;
    if (!empty()) {
        // Rows as tall as a digit and a pixel: the values have no
        // descenders but the comma's short tail.
        l.rowHeight = legendMetrics.ascent() + 1;
        const int legendTop = qRound(0.1 * h);
        const int room = l.yb + 1 - legendTop - 2 - 2 * kLegendPadding;
        const qsizetype rows
            = std::clamp<qsizetype>(room / std::max(1, l.rowHeight), 0, store.size());
        std::vector<SeriesStore::Point> first;
        store.read(0, rows, first);
        int textWidth = 0;
        for (const SeriesStore::Point& p : first) {
            l.legendTexts.push_back(FormatChartNumber(p.y, l.separators));
            textWidth = std::max(textWidth, legendMetrics.horizontalAdvance(l.legendTexts.back()));
        }
        if (rows > 0) {
            const int width = std::min(
                2 + 2 * kLegendSide + kLegendSample + kLegendSampleGap + textWidth, w * 2 / 5);
            const int height = 2 + 2 * kLegendPadding + int(rows) * l.rowHeight;
            l.legend = QRect(right - kLegendShadow - width + 1, legendTop, width, height);
            right = l.legend.left() - kLegendGap;
        }
    }
    l.xr = std::max(right, l.xl + 1);

    // Step 4: the bottom labels over the plot's width.
    l.bottomRange = shownBottom();
    const int gap = std::max(4, labelMetrics.horizontalAdvance(u' '));
    l.bottom = empty()
        ? ZeroPlan()
        : PlanTicks(
            l.bottomRange.lower, l.bottomRange.upper, l.xr - l.xl,
            [&labelMetrics](const QString& s) { return labelMetrics.horizontalAdvance(s); }, gap,
            l.separators);

    // Step 5: the titles, centred over what they name.
    const int titleRight = l.legend.isNull() ? w - marginX : l.legend.left();
    if (!title.isEmpty())
        l.title
            = QRect(marginX, l.title.top(), std::max(0, titleRight - marginX), l.title.height());
    if (!bottomTitle.isEmpty())
        l.bottomTitle = QRect(l.xl, l.bottomTitle.top(), l.xr - l.xl + 1, l.bottomTitle.height());
    if (!leftTitle.isEmpty())
        l.leftTitle = QRect(l.leftTitle.left(), l.yt, l.leftTitle.width(), l.yb - l.yt + 1);

    layout = std::move(l);
}

void LineChart::Private::applyLayout()
{
    const Layout& l = currentLayout();
    updateExponents();
    const int w = l.size.width();
    const int h = l.size.height();
    plot->setBackground(q->palette().color(QPalette::Button));
    // The axis rect's left column and bottom row are the first point's and
    // the lowest point's; its upper ends map one pixel beyond it.
    plot->axisRect()->setMargins(QMargins(l.xl, l.yt + 1, w - l.xr, h - 1 - l.yb));

    auto apply = [](QCPAxis* axis, PlannedTicker& ticker, const Range& range, const TickPlan& plan,
                    int exponent) {
        axis->setRange(double(std::ldexp(range.lower, exponent)),
                       double(std::ldexp(range.upper, exponent)));
        ticker.ticks.clear();
        ticker.subTicks.clear();
        ticker.labels.clear();
        for (long double t : plan.ticks)
            ticker.ticks.push_back(double(std::ldexp(t, exponent)));
        for (long double t : plan.subTicks)
            ticker.subTicks.push_back(double(std::ldexp(t, exponent)));
        for (const QString& s : plan.labels)
            ticker.labels.push_back(s);
    };
    apply(plot->xAxis, *bottomTicker, l.bottomRange, l.bottom, x.exponent);
    apply(plot->yAxis, *leftTicker, l.leftRange, l.left, y.exponent);
    graph->setVisible(!empty());
    if (!runs.empty())
        graph->setPen(QPen(runs.front().colour, 1));
    fillGraph(l);
}

void LineChart::Private::fillGraph(const Layout& l)
{
    std::vector<SeriesStore::Point> points;
    std::vector<qsizetype> sources;  // the index each point stands for
    const qsizetype n = store.size();
    const long double lower = l.bottomRange.lower;
    const long double upper = l.bottomRange.upper;
    qsizetype i = store.lowerBound(double(lower));
    const qsizetype end = store.upperBound(double(upper));
    const int columns = l.xr - l.xl + 1;
    auto exact = [&](qsizetype first, qsizetype last) {
        store.read(first, last, points);
        for (qsizetype k = first; k < last; ++k)
            sources.push_back(k);
    };

    // Step 1: one point beyond each end of the view, so the lines into it
    // are drawn.
    if (i > 0)
        exact(i - 1, i);
    if (end - i <= kExactPerColumn * columns) {
        // Step 2a: few enough to draw every one.
        exact(i, end);
    } else {
        // Step 2b: per pixel column, its first point, the extremes of its
        // points and its last point. The line through all of them lights
        // the column from the lowest to the highest, and the segments
        // between columns join a column's last point to the next one's
        // first, so the column shows exactly what drawing every point would.
        const long double perPixel = (upper - lower) / std::max(1, l.xr - l.xl);
        for (int p = l.xl; p <= l.xr && i < end; ++p) {
            const qsizetype next = p == l.xr
                ? end
                : std::min(end, store.lowerBound(double(lower + (p + 0.5L - l.xl) * perPixel)));
            if (next <= i)
                continue;
            if (next - i <= 4) {
                exact(i, next);
            } else {
                const SeriesStore::Point first = store.at(i);
                const SeriesStore::Point last = store.at(next - 1);
                const SeriesStore::Extremes e = store.yExtremes(i, next);
                points.push_back(first);
                if (!e.empty()) {
                    points.push_back({first.x, e.min});
                    points.push_back({first.x, e.max});
                }
                points.push_back(last);
                sources.insert(sources.end(), e.empty() ? 1 : 3, i);
                sources.push_back(next - 1);
            }
            i = next;
        }
    }
    if (end < n)
        exact(end, end + 1);

    // Step 3: into the plot's units, with the colour runs of what it draws.
    QVector<QCPGraphData> shown;
    shown.reserve(qsizetype(points.size()));
    for (const SeriesStore::Point& p : points)
        shown.push_back(QCPGraphData(x.stored(p.x), y.stored(p.y)));
    data->set(shown, true);
    viewRuns.clear();
    if (runs.size() > 1) {
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const QColor c = colourAt(sources[k]);
            if (viewRuns.empty() || viewRuns.back().colour != c)
                viewRuns.push_back({qsizetype(k), c});
        }
    }
}

void LineChart::Private::paintPanel(QCPPainter* p) const
{
    // A raised bevel of one pixel round the panel.
    const int w = q->width();
    const int h = q->height();
    p->setPen(QPen(q->palette().color(QPalette::Light), 1));
    p->QPainter::drawLine(0, 0, w - 1, 0);
    p->QPainter::drawLine(0, 0, 0, h - 1);
    p->setPen(QPen(q->palette().color(QPalette::Dark), 1));
    p->QPainter::drawLine(0, h - 1, w - 1, h - 1);
    p->QPainter::drawLine(w - 1, 0, w - 1, h - 1);
}

void LineChart::Private::paintOutline(QCPPainter* p) const
{
    const Layout& l = currentLayout();
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(l.xl, l.yt, l.xr - l.xl, l.yb - l.yt));
}

void LineChart::Private::paintTexts(QCPPainter* p) const
{
    const Layout& l = currentLayout();
    p->setBrush(Qt::NoBrush);
    if (!title.isEmpty()) {
        p->setFont(titleFont);
        p->setPen(QColor(0, 0, 255));
        p->drawText(l.title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
    }
    if (!bottomTitle.isEmpty()) {
        p->setFont(axisTitleFont);
        p->setPen(QColor(0, 0, 128));
        p->drawText(l.bottomTitle, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                    bottomTitle);
    }
    if (!leftTitle.isEmpty()) {
        // Turned a quarter to the left, reading upwards.
        p->save();
        p->setFont(axisTitleFont);
        p->setPen(QColor(0, 128, 0));
        p->translate(l.leftTitle.left(), l.leftTitle.bottom() + 1);
        p->rotate(-90);
        p->drawText(QRect(0, 0, l.leftTitle.height(), l.leftTitle.width()),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, leftTitle);
        p->restore();
    }
    if (l.legend.isNull())
        return;

    // The legend: a shadow, the white box with its frame, a row per point.
    const QRect& box = l.legend;
    p->setPen(Qt::NoPen);
    p->setBrush(Qt::black);
    p->drawRect(box.translated(kLegendShadow, kLegendShadow));
    p->setBrush(Qt::white);
    p->drawRect(box);
    p->setPen(QPen(Qt::black, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(box.adjusted(0, 0, -1, -1));
    p->setFont(legendFont);
    p->save();
    p->setClipRect(box.adjusted(1, 1, -1, -1));
    const int sampleLeft = box.left() + 1 + kLegendSide;
    const int textLeft = sampleLeft + kLegendSample + kLegendSampleGap;
    const int textRight = box.right() - 1 - kLegendSide;
    for (qsizetype i = 0; i < l.legendTexts.size(); ++i) {
        const int rowTop = box.top() + 1 + kLegendPadding + int(i) * l.rowHeight;
        const int middle = rowTop + l.rowHeight / 2;
        p->setPen(QPen(colourAt(i), 1));
        p->QPainter::drawLine(sampleLeft, middle, sampleLeft + kLegendSample - 1, middle);
        p->setPen(Qt::black);
        p->drawText(QRect(textLeft, rowTop, std::max(0, textRight - textLeft + 1), l.rowHeight),
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, l.legendTexts[i]);
    }
    p->restore();
}

void LineChart::Private::paintBand(QCPPainter* p) const
{
    if (!band)
        return;
    p->setPen(QPen(Qt::black, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(*band);
}

void LineChart::Private::zoom(QPoint from, QPoint to)
{
    if (empty())
        return;
    const Layout& l = currentLayout();
    keep(Range {bottomAt(l, from.x()), bottomAt(l, to.x())},
         Range {leftAt(l, to.y()), leftAt(l, from.y())});
}

void LineChart::Private::scroll(QPoint delta)
{
    const Layout& l = currentLayout();
    // The points follow the mouse: a move to the right shows what lies left.
    const long double dx
        = (l.bottomRange.upper - l.bottomRange.lower) * delta.x() / std::max(1, l.xr - l.xl);
    const long double dy
        = (l.leftRange.upper - l.leftRange.lower) * delta.y() / std::max(1, l.yb - l.yt);
    keep(Range {l.bottomRange.lower - dx, l.bottomRange.upper - dx},
         Range {l.leftRange.lower + dy, l.leftRange.upper + dy});
}

LineChart::LineChart(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->plot = new QCustomPlot(this);
    // The chart takes the mouse itself: QCustomPlot would start its
    // selection rectangle with any button.
    d->plot->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->plot->setInteractions(QCP::Interactions());
    d->plot->plotLayout()->setMargins(QMargins());
    d->plot->axisRect()->setAutoMargins(QCP::msNone);
    d->plot->axisRect()->setMinimumMargins(QMargins());

    // Layers, bottom up: the panel's bevel; grid, plot outline and axes; the
    // line; titles and legend; the zoom rectangle.
    new PaintedLayerable(d->plot, QStringLiteral("background"),
                         [this](QCPPainter* p) { d->paintPanel(p); });
    new PaintedLayerable(d->plot, QStringLiteral("grid"),
                         [this](QCPPainter* p) { d->paintOutline(p); });
    new PaintedLayerable(d->plot, QStringLiteral("legend"),
                         [this](QCPPainter* p) { d->paintTexts(p); });
    new PaintedLayerable(d->plot, QStringLiteral("overlay"),
                         [this](QCPPainter* p) { d->paintBand(p); });

    auto styleAxis = [this](QCPAxis* axis, QSharedPointer<PlannedTicker> ticker) {
        axis->setTicker(ticker);
        axis->setLayer(QStringLiteral("grid"));
        axis->setBasePen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
        axis->setTickPen(QPen(kGray, 1));
        axis->setSubTickPen(QPen(kGray, 1));
        axis->setTickLength(0, kTickOut);
        axis->setSubTickLength(0, kSubTickOut);
        axis->setSubTicks(true);
        axis->setTickLabelFont(d->labelFont);
        axis->setTickLabelColor(Qt::black);
        axis->setTickLabelPadding(kLabelPadding);
        axis->setPadding(0);
        axis->setOffset(0);
        axis->setAntialiased(false);
        axis->grid()->setPen(QPen(kGray, 1, Qt::DotLine));
        axis->grid()->setZeroLinePen(Qt::NoPen);
        axis->grid()->setSubGridVisible(false);
        axis->grid()->setAntialiased(false);
    };
    styleAxis(d->plot->xAxis, d->bottomTicker);
    styleAxis(d->plot->yAxis, d->leftTicker);

    d->graph = new SeriesGraph(d->plot->xAxis, d->plot->yAxis, &d->viewRuns);
    d->graph->setLineStyle(QCPGraph::lsLine);
    d->graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    d->graph->setPen(QPen(Qt::red, 1));
    d->graph->setAntialiased(false);
    d->graph->setAdaptiveSampling(false);  // fillGraph hands it a few points a column
    d->graph->setSelectable(QCP::stNone);
    d->data = d->graph->data();

    connect(d->plot, &QCustomPlot::beforeReplot, this, [this] {
        d->replotQueued = false;
        // The plot reads the pixel ratio once; follow the screen it is on.
        d->plot->setBufferDevicePixelRatio(devicePixelRatioF());
        d->applyLayout();
    });
    setMinimumSize(40, 30);
    d->changed();
}

LineChart::~LineChart() = default;

QString LineChart::title() const
{
    return d->title;
}
QString LineChart::bottomAxisTitle() const
{
    return d->bottomTitle;
}
QString LineChart::leftAxisTitle() const
{
    return d->leftTitle;
}

void LineChart::setTitle(const QString& title)
{
    d->title = title;
    d->changed();
}

void LineChart::setBottomAxisTitle(const QString& title)
{
    d->bottomTitle = title;
    d->changed();
}

void LineChart::setLeftAxisTitle(const QString& title)
{
    d->leftTitle = title;
    d->changed();
}

void LineChart::clear()
{
    beginTrajectory({});
}

void LineChart::beginTrajectory(std::function<double(double)> next)
{
    d->store.reset(std::move(next));
    d->data->clear();
    d->data->squeeze(true, true);
    d->runs.clear();
    d->viewRuns.clear();
    d->x = AxisData {};
    d->y = AxisData {};
    d->changed();
}

void LineChart::append(double x, double y, const QString& label, const QColor& color)
{
    Q_UNUSED(label)  // the legend shows values only
    if (!std::isfinite(x))
        return;
    if (!std::isfinite(y))
        y = std::numeric_limits<double>::quiet_NaN();

    // Step 1: the extremes the axes scale to, and where the point goes; a
    // point out of order is inserted in its place.
    d->x.take(x);
    if (!std::isnan(y))
        d->y.take(y);
    const qsizetype size = d->store.size();
    const qsizetype index = d->store.add(x, y);

    // Step 2: the colour runs.
    auto& runs = d->runs;
    if (index == size) {
        if (runs.empty() || runs.back().colour != color)
            runs.push_back({index, color});
    } else {
        for (ColourRun& r : runs) {
            if (r.start >= index)
                ++r.start;
        }
        auto next = std::upper_bound(runs.begin(), runs.end(), index,
                                     [](qsizetype i, const ColourRun& r) { return i < r.start; });
        if (next == runs.begin() || std::prev(next)->colour != color) {
            const qsizetype end = next == runs.end() ? size + 1 : next->start;
            const std::optional<QColor> before = next == runs.begin()
                ? std::nullopt
                : std::optional<QColor>(std::prev(next)->colour);
            next = runs.insert(next, {index, color});
            if (before && index + 1 < end)
                runs.insert(next + 1, {index + 1, *before});
        }
    }
    d->changed();
}

void LineChart::repeatLastPoints(qsizetype period, qsizetype total)
{
    const qsizetype before = d->store.size();
    d->store.repeatLast(period, total);
    if (d->store.size() == before)
        return;
    // The repeats' ys are the cycle's, already taken; only x reaches further.
    d->x.take(d->store.at(total - 1).x);
    d->changed();
}

qsizetype LineChart::count() const
{
    return d->store.size();
}

double LineChart::xValue(qsizetype i) const
{
    return i >= 0 && i < count() ? d->store.at(i).x : std::numeric_limits<double>::quiet_NaN();
}

double LineChart::yValue(qsizetype i) const
{
    return i >= 0 && i < count() ? d->store.at(i).y : std::numeric_limits<double>::quiet_NaN();
}

namespace {

LineChart::Axis AxisOf(const Range& range, const TickPlan& plan)
{
    LineChart::Axis axis;
    axis.lower = double(range.lower);
    axis.upper = double(range.upper);
    axis.step = double(plan.step);
    for (long double t : plan.ticks)
        axis.ticks.push_back(double(t));
    axis.labels = plan.labels;
    return axis;
}

}  // namespace

LineChart::Axis LineChart::bottomAxis() const
{
    const Layout& l = d->currentLayout();
    return AxisOf(l.bottomRange, l.bottom);
}

LineChart::Axis LineChart::leftAxis() const
{
    const Layout& l = d->currentLayout();
    return AxisOf(l.leftRange, l.left);
}

QStringList LineChart::legendRows() const
{
    return d->currentLayout().legendTexts;
}

QRect LineChart::legendRect() const
{
    return d->currentLayout().legend;
}

QRect LineChart::plotRect() const
{
    const Layout& l = d->currentLayout();
    return QRect(QPoint(l.xl, l.yt), QPoint(l.xr, l.yb));
}

bool LineChart::hasKeptRange() const
{
    return d->kept.has_value();
}

void LineChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->plot->setGeometry(rect());
    d->changed();
}

void LineChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        d->changed();
        break;
    default:
        break;
    }
}

void LineChart::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (d->dragButton != Qt::NoButton || (button != Qt::LeftButton && button != Qt::RightButton)) {
        event->ignore();
        return;
    }
    if (!plotRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    d->dragButton = button;
    d->dragStart = d->dragLast = event->position().toPoint();
    event->accept();
}

void LineChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (d->dragButton == Qt::LeftButton) {
        d->band = QRect(d->dragStart, at).normalized();
        d->plot->layer(QStringLiteral("overlay"))->replot();
    } else if (d->dragButton == Qt::RightButton) {
        if (!d->empty() && at != d->dragLast) {
            d->scroll(at - d->dragLast);
            d->dragLast = at;
        }
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void LineChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != d->dragButton || d->dragButton == Qt::NoButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (d->dragButton == Qt::LeftButton) {
        d->band.reset();
        d->plot->layer(QStringLiteral("overlay"))->replot();
        const QPoint move = at - d->dragStart;
        if (std::abs(move.x()) > kZoomThreshold && std::abs(move.y()) > kZoomThreshold) {
            // Towards the lower right zooms; any other way restores.
            if (move.x() > 0 && move.y() > 0)
                d->zoom(d->dragStart, at);
            else
                d->restore();
        }
    } else if (!d->empty() && at != d->dragLast) {
        d->scroll(at - d->dragLast);
    }
    d->dragButton = Qt::NoButton;
    event->accept();
}
