// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/line_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include "chart/chart_layout.h"
#include "chart/line_chart_accessible.h"
#include "chart/series_store.h"

namespace chart {

namespace {

constexpr int ZoomThreshold = 16;  // a zoom drag moves more than this both ways

const QColor Gray(128, 128, 128);
const QColor SeriesColour(Qt::red);

// A kept range narrower than 2^-60 of the magnitudes around it would put the
// line's ends 2^60 plot widths away and its labels beyond a double's digits;
// a zoom or scroll that asks for one is refused.
constexpr long double Narrowest = 0x1p-60L;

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

TextMetrics MetricsOf(const QFont& font, const QPaintDevice* device)
{
    const QFontMetrics metrics(font, device);
    return TextMetrics {metrics.height(), metrics.ascent(),
                        [metrics](const QString& s) { return metrics.horizontalAdvance(s); }};
}

long double Magnitude(const SeriesStore::Extremes& e)
{
    return e.empty() ? 0.0L : std::max(std::fabs(e.min), std::fabs(e.max));
}

// A range the user may keep: finite, within a double, not absurdly narrow.
bool Keepable(const AxisRange& r, long double dataMagnitude)
{
    const long double limit = std::numeric_limits<double>::max();
    if (!std::isfinite(r.lower) || !std::isfinite(r.upper) || !(r.upper > r.lower))
        return false;
    if (std::fabs(r.lower) > limit || std::fabs(r.upper) > limit)
        return false;
    const long double around = std::max({std::fabs(r.lower), std::fabs(r.upper), dataMagnitude});
    return r.upper - r.lower >= around * Narrowest;
}

// Exactly the values' range; one value sits in the middle.
AxisRange AutoRange(const SeriesStore::Extremes& e)
{
    if (e.empty())
        return {};
    if (e.min < e.max)
        return {e.min, e.max};
    const long double v = e.min;
    const long double half = std::max(1.0L, std::fabs(v) * 0x1p-40L);
    return {v - half, v + half};
}

// "1 точка", "3 точки", "11 точек", "2 147 483 647 точек".
QString PointsInWords(qsizetype n, const ChartSeparators& separators)
{
    const qsizetype last = n % 10;
    const qsizetype lastTwo = n % 100;
    const char* word = lastTwo >= 11 && lastTwo <= 14 ? "точек"
        : last == 1                                   ? "точка"
        : last >= 2 && last <= 4                      ? "точки"
                                                      : "точек";
    return FormatChartNumber(double(n), separators) + u' ' + QString::fromUtf8(word);
}

// Lines are painted on whole device pixels, so that each is one width all
// along at any scale: a line one logical pixel wide is k = round(scale)
// device pixels wide (one at least), starting at the device pixel where its
// logical pixel starts; the axis lines are 2k, a dot of a dotted line k
// long. Lengths are rounded to device pixels. At scale 1 these are the
// logical pixels themselves. While it lives, the painter draws in device
// pixels.
class OnDevicePixels
{
public:
    explicit OnDevicePixels(QPainter* p)
        : p_(p)
        , scale_(p->device()->devicePixelRatio())
        , k(std::max(1, qRound(scale_)))
    {
        p_->save();
        p_->setWorldTransform(QTransform::fromScale(1 / scale_, 1 / scale_));
    }
    ~OnDevicePixels() { p_->restore(); }
    OnDevicePixels(const OnDevicePixels&) = delete;
    OnDevicePixels& operator=(const OnDevicePixels&) = delete;

    // The device pixel where a logical pixel starts: the first whose centre
    // lies in it.
    int at(int logical) const { return int(std::ceil(logical * scale_ - 0.5)); }
    int length(int logical) const { return std::max(1, qRound(logical * scale_)); }

    QPen dotted(const QColor& colour) const
    {
        QPen pen(colour, k, Qt::DotLine);
        if (k > 1)
            pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    // A line of the painter's pen, k wide, over the device pixels [from, to]
    // of a row or column.
    void horizontal(QPainter* p, int row, int from, int to) const
    {
        if (k == 1)
            p->drawLine(from, row, to, row);
        else
            p->drawLine(QPointF(from, row + k / 2.0), QPointF(to + k, row + k / 2.0));
    }
    void vertical(QPainter* p, int column, int from, int to) const
    {
        if (k == 1)
            p->drawLine(column, from, column, to);
        else
            p->drawLine(QPointF(column + k / 2.0, from), QPointF(column + k / 2.0, to + k));
    }
    // The outline of the painter's pen, k wide, on the device pixels of the
    // rectangle's edges.
    void outline(QPainter* p, const QRect& r) const
    {
        p->setBrush(Qt::NoBrush);
        if (k == 1)
            p->drawRect(r.adjusted(0, 0, -1, -1));
        else
            p->drawRect(QRectF(r).adjusted(k / 2.0, k / 2.0, -k / 2.0, -k / 2.0));
    }
    // A frame k wide inside a rectangle of device pixels.
    void frame(QPainter* p, const QRect& r, const QColor& colour) const
    {
        p->fillRect(QRect(r.left(), r.top(), r.width(), k), colour);
        p->fillRect(QRect(r.left(), r.bottom() + 1 - k, r.width(), k), colour);
        p->fillRect(QRect(r.left(), r.top(), k, r.height()), colour);
        p->fillRect(QRect(r.right() + 1 - k, r.top(), k, r.height()), colour);
    }

private:
    QPainter* p_;
    qreal scale_;

public:
    const int k;
};

}  // namespace

struct LineChart::Private
{
    LineChart* q = nullptr;
    SeriesStore store;
    std::vector<SeriesStore::Point> shown;  // the points the line is drawn through, reused
    QPolygonF line;                         // and their pixels, reused
    bool shownDirty = true;
    QImage layer;  // what paintEvent paints on, kept until the chart changes
    bool layerDirty = true;
    // A repaint asked for since the last paint: QWidget::update() costs
    // about as much as an integral-path generation, and the click appends a
    // point a generation.
    bool repaintAsked = false;
    std::optional<std::pair<AxisRange, AxisRange>> kept;  // bottom, left
    QString title, bottomTitle, leftTitle;
    ChartSeparators separators;

    QFont titleFont = ArialPixels(12);
    QFont axisTitleFont = ArialPixels(12);
    QFont labelFont = ArialPoints(8);
    QFont legendFont = ArialPoints(8);

    mutable ChartLayout layout;
    mutable bool layoutDirty = true;

    Qt::MouseButton dragButton = Qt::NoButton;
    QPoint dragStart, dragLast;
    std::optional<QRect> band;

    bool empty() const { return store.size() == 0; }
    SeriesStore::Extremes xExtremes() const { return store.xExtremes(); }
    SeriesStore::Extremes yExtremes() const { return store.yExtremes(0, store.size()); }
    AxisRange shownBottom() const
    {
        return empty() ? AxisRange {} : kept ? kept->first : AutoRange(xExtremes());
    }
    AxisRange shownLeft() const
    {
        return empty() ? AxisRange {} : kept ? kept->second : AutoRange(yExtremes());
    }

    void changed(LineChart::Repaint repaint = LineChart::Repaint::Now)
    {
        layoutDirty = true;
        shownDirty = true;
        layerDirty = true;
        if (repaint == LineChart::Repaint::Now && !repaintAsked) {
            repaintAsked = true;
            q->update();
        }
    }

    const ChartLayout& currentLayout() const
    {
        if (layoutDirty || layout.size != q->size()) {
            layout = layOutWhatIsKnown();
            layoutDirty = false;
        }
        return layout;
    }
    // How much of the series a layout reads: its first values and its
    // extremes, its extremes only, or nothing (as if it were empty).
    enum class Known { Everything, Extremes, Nothing };
    LayoutInput layoutInput(Known known) const;
    ChartLayout layOutWhatIsKnown() const;
    mutable Known laidOut = Known::Everything;  // by the present layout
    void sampleShown();
    void paintParts(QPainter* p)
    {
        paintPanel(p);
        paintAxes(p);
        paintLine(p);
        paintTexts(p);
    }
    void paintPanel(QPainter* p) const;
    void paintAxes(QPainter* p) const;
    void paintLine(QPainter* p);
    void paintTexts(QPainter* p) const;
    void paintBand(QPainter* p) const;

    bool keep(const AxisRange& bottom, const AxisRange& left)
    {
        if (!Keepable(bottom, Magnitude(xExtremes())) || !Keepable(left, yMagnitude()))
            return false;
        kept = std::make_pair(bottom, left);
        changed();
        return true;
    }
    // The largest magnitude of the ys, or 0 when a trajectory's next fails
    // to recompute them.
    long double yMagnitude() const
    {
        try {
            return Magnitude(yExtremes());
        } catch (...) {
            return 0;
        }
    }
    // Tells a screen reader of a new title or description, once each.
    QString announcedName, announcedDescription;
    void announce()
    {
        if (title != announcedName) {
            announcedName = title;
            QAccessibleEvent event(q, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        const QString description = q->description();
        if (description != announcedDescription) {
            announcedDescription = description;
            QAccessibleEvent event(q, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    void zoom(QPoint from, QPoint to);
    void scroll(QPoint delta);
    void restore()
    {
        kept.reset();
        changed();
    }
};

LayoutInput LineChart::Private::layoutInput(Known known) const
{
    LayoutInput in;
    in.size = q->size();
    in.titleFont = MetricsOf(titleFont, q);
    in.axisTitleFont = MetricsOf(axisTitleFont, q);
    in.labelFont = MetricsOf(labelFont, q);
    in.legendFont = MetricsOf(legendFont, q);
    in.title = title;
    in.bottomTitle = bottomTitle;
    in.leftTitle = leftTitle;
    in.separators = separators;
    in.empty = empty() || known == Known::Nothing;
    if (in.empty)
        return in;
    in.bottomRange = shownBottom();
    in.leftRange = shownLeft();
    in.firstValues = [this, known](qsizetype count) {
        if (known != Known::Everything)
            return std::vector<double>();
        std::vector<SeriesStore::Point> points;
        store.read(0, count, points);
        std::vector<double> ys;
        ys.reserve(points.size());
        for (const SeriesStore::Point& p : points)
            ys.push_back(p.y);
        return ys;
    };
    return in;
}

// A trajectory's points are recomputed with its next, which does not fail
// on them; should it throw all the same, the chart shows what it knows:
// its axes without the legend, or, without the extremes, the empty chart's.
// Nothing it throws reaches the event loop.
ChartLayout LineChart::Private::layOutWhatIsKnown() const
{
    for (Known known : {Known::Everything, Known::Extremes}) {
        try {
            ChartLayout l = LayOutChart(layoutInput(known));
            laidOut = known;
            return l;
        } catch (...) { }
    }
    laidOut = Known::Nothing;
    return LayOutChart(layoutInput(Known::Nothing));
}

void LineChart::Private::sampleShown()
{
    if (!shownDirty)
        return;
    const ChartLayout& l = currentLayout();
    shown.clear();
    try {
        if (!empty())
            store.sample(l.bottomRange.lower, l.bottomRange.upper, l.xr - l.xl + 1, shown);
    } catch (...) {
        // A trajectory's next failed (see layOutWhatIsKnown): no line.
        shown.clear();
    }
    shownDirty = false;
}

void LineChart::Private::paintPanel(QPainter* p) const
{
    // A raised bevel of one pixel round the panel.
    const OnDevicePixels d(p);
    const int w = d.at(q->width());
    const int h = d.at(q->height());
    const QColor light = q->palette().color(QPalette::Light);
    const QColor dark = q->palette().color(QPalette::Dark);
    p->fillRect(QRect(0, 0, w, d.k), light);
    p->fillRect(QRect(0, 0, d.k, h), light);
    p->fillRect(QRect(0, h - d.k, w, d.k), dark);
    p->fillRect(QRect(w - d.k, 0, d.k, h), dark);
}

void LineChart::Private::paintAxes(QPainter* p) const
{
    const ChartLayout& l = currentLayout();
    const OnDevicePixels d(p);
    auto column = [&](long double x) { return int(std::lround(l.columnOf(x))); };
    auto row = [&](long double y) { return int(std::lround(l.rowOf(y))); };
    const int left = d.at(l.xl), right = d.at(l.xr), top = d.at(l.yt), bottom = d.at(l.yb);

    // The outline, through which the panel shows; a dotted grid line at
    // each label.
    p->fillRect(QRect(left, top, right + d.k - left, d.k), Qt::black);
    p->fillRect(QRect(left, bottom, right + d.k - left, d.k), Qt::black);
    p->fillRect(QRect(left, top, d.k, bottom + d.k - top), Qt::black);
    p->fillRect(QRect(right, top, d.k, bottom + d.k - top), Qt::black);
    p->setPen(d.dotted(Gray));
    for (long double t : l.bottom.ticks) {
        const int c = column(t);
        if (c > l.xl && c < l.xr)
            d.vertical(p, d.at(c), d.at(l.yt + 1), d.at(l.yb - 1));
    }
    for (long double t : l.left.ticks) {
        const int r = row(t);
        if (r > l.yt && r < l.yb)
            d.horizontal(p, d.at(r), d.at(l.xl + 1), d.at(l.xr - 1));
    }

    // The axis lines cover the outline's left column and bottom row and one
    // more outside; the ticks stand outside them.
    const int axisLine = AxisLine * d.k;
    const int axisLeft = left - (AxisLine - 1) * d.k;
    p->fillRect(QRect(axisLeft, top, axisLine, bottom + axisLine - top), Qt::black);
    p->fillRect(QRect(axisLeft, bottom, right + d.k - axisLeft, axisLine), Qt::black);
    auto ticks = [&](const std::vector<long double>& values, int length) {
        for (long double t : values)
            p->fillRect(QRect(d.at(column(t)), bottom + axisLine, d.k, d.length(length)), Gray);
    };
    auto leftTicks = [&](const std::vector<long double>& values, int length) {
        for (long double t : values)
            p->fillRect(QRect(axisLeft - d.length(length), d.at(row(t)), d.length(length), d.k),
                        Gray);
    };
    ticks(l.bottom.ticks, TickOut);
    ticks(l.bottom.subTicks, SubTickOut);
    leftTicks(l.left.ticks, TickOut);
    leftTicks(l.left.subTicks, SubTickOut);
}

// Aliased through device pixel centres, one device pixel wide: a point's
// pixel is the one its value maps into, the highest point's in the plot's
// top row and the lowest's in its bottom row. A value that is not a number
// ends the line and the next point starts it again.
void LineChart::Private::paintLine(QPainter* p)
{
    sampleShown();
    if (shown.empty())
        return;
    const ChartLayout& l = currentLayout();
    if (!(l.bottomRange.upper > l.bottomRange.lower))
        return;
    const OnDevicePixels d(p);
    // The plot's device pixels, from its first column's to its last's: a
    // layout of the same plot at the device's size.
    ChartLayout device = l;
    device.xl = d.at(l.xl);
    device.xr = d.at(l.xr);
    device.yt = d.at(l.yt);
    device.yb = d.at(l.yb);
    p->setClipRect(device.plot());
    p->translate(0.5, 0.5);
    p->setPen(QPen(SeriesColour, 0));
    p->setBrush(Qt::NoBrush);
    line.resize(qsizetype(shown.size()));
    for (std::size_t i = 0; i < shown.size(); ++i)
        line[qsizetype(i)] = QPointF(device.columnOf(shown[i].x), device.rowOf(shown[i].y));
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (std::isnan(shown[std::size_t(i)].y)) {
            p->drawPolyline(line.constData() + start, int(i - start));
            start = i + 1;
        }
    }
    p->drawPolyline(line.constData() + start, int(line.size() - start));
}

void LineChart::Private::paintTexts(QPainter* p) const
{
    const ChartLayout& l = currentLayout();
    const int single = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    p->setBrush(Qt::NoBrush);
    if (!title.isEmpty()) {
        p->setFont(titleFont);
        p->setPen(QColor(0, 0, 255));
        p->drawText(l.title, single, title);
    }
    if (!bottomTitle.isEmpty()) {
        p->setFont(axisTitleFont);
        p->setPen(QColor(0, 0, 128));
        p->drawText(l.bottomTitle, single, bottomTitle);
    }
    if (!leftTitle.isEmpty()) {
        // Turned a quarter to the left, reading upwards.
        p->save();
        p->setFont(axisTitleFont);
        p->setPen(QColor(0, 128, 0));
        p->translate(l.leftTitle.left(), l.leftTitle.bottom() + 1);
        p->rotate(-90);
        p->drawText(QRect(0, 0, l.leftTitle.height(), l.leftTitle.width()), single, leftTitle);
        p->restore();
    }
    p->setFont(labelFont);
    p->setPen(Qt::black);
    for (std::size_t i = 0; i < l.bottomLabels.size(); ++i)
        p->drawText(l.bottomLabels[i], single, l.bottom.labels[qsizetype(i)]);
    for (std::size_t i = 0; i < l.leftLabels.size(); ++i)
        p->drawText(l.leftLabels[i], single, l.left.labels[qsizetype(i)]);
    if (l.legend.isNull())
        return;

    // The legend: a shadow, the white box with its frame, a row per point,
    // each a line sample and its value, right-aligned.
    const QRect& box = l.legend;
    {
        const OnDevicePixels d(p);
        const QRect onDevice(QPoint(d.at(box.left()), d.at(box.top())),
                             QPoint(d.at(box.right()) + d.k - 1, d.at(box.bottom()) + d.k - 1));
        const int shadow = d.length(LegendShadow);
        p->fillRect(onDevice.translated(shadow, shadow), Qt::black);
        p->fillRect(onDevice, Qt::white);
        d.frame(p, onDevice, Qt::black);
        const int sampleLeft = d.at(box.left() + 1 + LegendSide);
        for (const QRect& row : l.legendRows) {
            const int middle = d.at(row.top() + l.rowHeight / 2);
            p->fillRect(QRect(sampleLeft, middle, d.length(LegendSample), d.k), SeriesColour);
        }
    }
    p->setFont(legendFont);
    p->setPen(Qt::black);
    for (qsizetype i = 0; i < l.legendTexts.size(); ++i)
        p->drawText(l.legendRows[std::size_t(i)],
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                    l.legendTexts[i]);
}

void LineChart::Private::paintBand(QPainter* p) const
{
    if (!band)
        return;
    const OnDevicePixels d(p);
    p->setPen(d.dotted(Qt::black));
    // The band's QRect is the rectangle between the drag's ends, whose
    // outline reaches one pixel past its right and bottom.
    d.outline(p,
              QRect(QPoint(d.at(band->left()), d.at(band->top())),
                    QPoint(d.at(band->right() + 1) + d.k - 1, d.at(band->bottom() + 1) + d.k - 1)));
}

void LineChart::Private::zoom(QPoint from, QPoint to)
{
    const ChartLayout& l = currentLayout();
    if (empty() || laidOut == Known::Nothing)
        return;
    keep(AxisRange {l.bottomAt(from.x()), l.bottomAt(to.x())},
         AxisRange {l.leftAt(to.y()), l.leftAt(from.y())});
}

void LineChart::Private::scroll(QPoint delta)
{
    const ChartLayout& l = currentLayout();
    if (laidOut == Known::Nothing)
        return;
    // The points follow the mouse: a move to the right shows what lies left.
    const long double dx
        = (l.bottomRange.upper - l.bottomRange.lower) * delta.x() / std::max(1, l.xr - l.xl);
    const long double dy
        = (l.leftRange.upper - l.leftRange.lower) * delta.y() / std::max(1, l.yb - l.yt);
    keep(AxisRange {l.bottomRange.lower - dx, l.bottomRange.upper - dx},
         AxisRange {l.leftRange.lower + dy, l.leftRange.upper + dy});
}

LineChart::LineChart(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    static const bool accessible = [] {
        QAccessible::installFactory(LineChartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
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

ChartSeparators LineChart::separators() const
{
    return d->separators;
}

void LineChart::setSeparators(const ChartSeparators& separators)
{
    if (separators == d->separators)
        return;
    d->separators = separators;
    d->changed();
}

void LineChart::clear()
{
    beginTrajectory({});
}

void LineChart::beginTrajectory(std::function<double(double)> next)
{
    d->store.reset(std::move(next));
    std::vector<SeriesStore::Point>().swap(d->shown);
    d->changed();
}

void LineChart::append(double x, double y)
{
    if (!std::isfinite(x))
        return;
    d->store.add(x, SeriesStore::GapOrValue(y));
    d->changed();
}

void LineChart::appendTrajectory(double x, std::span<const double> ys, Repaint repaint)
{
    appendTrajectory(x, ys, {}, repaint);
}

void LineChart::appendTrajectory(double x, std::span<const double> ys,
                                 std::span<const SeriesStore::Run> runs, Repaint repaint)
{
    if (!d->store.isTrajectory() || !std::isfinite(x)) {
        for (std::size_t i = 0; i < ys.size(); ++i)
            append(x + double(i), ys[i]);
        return;
    }
    if (ys.empty())
        return;
    d->store.addTrajectory(x, ys, runs);
    d->changed(repaint);
}

void LineChart::repeatLastPoints(qsizetype period, qsizetype total)
{
    const qsizetype before = d->store.size();
    d->store.repeatLast(period, total);
    if (d->store.size() != before)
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

LineChart::Axis AxisOf(const AxisRange& range, const TickPlan& plan)
{
    LineChart::Axis axis;
    axis.lower = double(range.lower);
    axis.upper = double(range.upper);
    for (long double t : plan.ticks)
        axis.ticks.push_back(double(t));
    axis.labels = plan.labels;
    return axis;
}

}  // namespace

LineChart::Axis LineChart::bottomAxis() const
{
    const ChartLayout& l = d->currentLayout();
    return AxisOf(l.bottomRange, l.bottom);
}

LineChart::Axis LineChart::leftAxis() const
{
    const ChartLayout& l = d->currentLayout();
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
    return d->currentLayout().plot();
}

bool LineChart::hasKeptRange() const
{
    return d->kept.has_value();
}

QString LineChart::description() const
{
    if (d->empty())
        return QStringLiteral("Нет точек.");
    const ChartSeparators& separators = d->separators;
    auto range = [&separators](const QString& title, const char* untitled,
                               const SeriesStore::Extremes& e) {
        return QStringLiteral("%1: от %2 до %3")
            .arg(title.isEmpty() ? QString::fromUtf8(untitled) : title,
                 FormatChartNumber(e.min, separators), FormatChartNumber(e.max, separators));
    };
    QStringList parts {PointsInWords(count(), separators),
                       range(d->bottomTitle, "По горизонтали", d->xExtremes())};
    try {
        const SeriesStore::Extremes y = d->yExtremes();
        if (!y.empty())
            parts << range(d->leftTitle, "По вертикали", y);
    } catch (...) {
        // A trajectory's next failed (see beginTrajectory): no ys to tell.
    }
    const QStringList rows = legendRows();
    if (!rows.isEmpty())
        parts << QStringLiteral("Легенда: ") + rows.join(QStringLiteral("; "));
    return parts.join(QStringLiteral(". ")) + u'.';
}

void LineChart::paintEvent(QPaintEvent*)
{
    // A hidden chart drops the repaints asked for; it is painted whole when
    // shown, which comes here too.
    d->repaintAsked = false;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (p.paintEngine()->type() != QPaintEngine::Raster) {
        d->paintParts(&p);
    } else {
        // On pixels the parts are painted on a transparent layer laid over
        // the panel's colour, as the chart has always been: the texts'
        // antialiased edges blend once, with the colour, and keep the shades
        // users know (painted straight onto the colour, some round one step
        // apart).
        // A repaint with nothing changed (an expose, the zoom band) only
        // lays the layer down again.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (d->layerDirty || d->layer.size() != pixels || d->layer.devicePixelRatio() != ratio) {
            if (d->layer.size() != pixels)
                d->layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            d->layer.setDevicePixelRatio(ratio);
            d->layer.fill(Qt::transparent);
            QPainter onLayer(&d->layer);
            d->paintParts(&onLayer);
            d->layerDirty = false;
        }
        p.drawImage(QPoint(0, 0), d->layer);
    }
    d->paintBand(&p);
    if (QAccessible::isActive())
        d->announce();
}

void LineChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->changed();
}

void LineChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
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
        update();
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
        update();
        const QPoint move = at - d->dragStart;
        if (std::abs(move.x()) > ZoomThreshold && std::abs(move.y()) > ZoomThreshold) {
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

}  // namespace chart
