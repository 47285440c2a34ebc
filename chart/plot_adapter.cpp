// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot_adapter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <qcustomplot.h>

namespace {

constexpr long double ScaledHigh = 0x1p800L;
constexpr long double ScaledLow = 0x1p-200L;
constexpr int ScaledTargetHigh = 700;
constexpr int ScaledTargetLow = 0;

bool ExponentFits(int exponent, long double magnitude)
{
    if (magnitude == 0)
        return true;
    const long double scaled = std::ldexp(magnitude, exponent);
    return scaled <= ScaledHigh && scaled >= ScaledLow;
}

int ExponentFor(int exponent, long double magnitude)
{
    if (ExponentFits(exponent, magnitude))
        return exponent;
    if (ExponentFits(0, magnitude))
        return 0;
    const int e = std::ilogb(magnitude);
    return (e > 0 ? ScaledTargetHigh : ScaledTargetLow) - e;
}

// Paints one part of the chart's look on a layer of the plot.
class PaintedLayerable : public QCPLayerable
{
public:
    PaintedLayerable(QCustomPlot* plot, const QString& layer, PlotAdapter::Paint paint)
        : QCPLayerable(plot, layer)
        , paint_(std::move(paint))
    { }

protected:
    // The layer moves every clip rect one row up; keep the bottom row.
    QRect clipRect() const override { return mParentPlot->viewport().adjusted(0, 0, 0, 1); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter* painter) override { paint_(painter); }

private:
    PlotAdapter::Paint paint_;
};

// The series' line.
class SeriesGraph : public QCPGraph
{
public:
    using QCPGraph::QCPGraph;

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
        QCPGraph::draw(painter);
        painter->restore();
    }
};

}  // namespace

PlotAdapter::PlotAdapter(QWidget* parent, Layers layers, std::function<void()> beforeReplot)
    : plot_(new QCustomPlot(parent))
{
    // The chart takes the mouse itself: QCustomPlot would start its
    // selection rectangle with any button.
    plot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    plot_->setInteractions(QCP::Interactions());
    plot_->plotLayout()->setMargins(QMargins());
    plot_->axisRect()->setAutoMargins(QCP::msNone);
    plot_->axisRect()->setMinimumMargins(QMargins());
    // The chart paints its axes itself, to the pixel; the plot's only map
    // the values.
    for (QCPAxis* axis : plot_->axisRect()->axes()) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }

    // Layers, bottom up: "background", "grid", "main" (the line), "legend",
    // "overlay".
    new PaintedLayerable(plot_, QStringLiteral("background"), std::move(layers.panel));
    new PaintedLayerable(plot_, QStringLiteral("grid"), std::move(layers.axes));
    new PaintedLayerable(plot_, QStringLiteral("legend"), std::move(layers.texts));
    new PaintedLayerable(plot_, QStringLiteral("overlay"), std::move(layers.overlay));

    graph_ = new SeriesGraph(plot_->xAxis, plot_->yAxis);
    graph_->setLineStyle(QCPGraph::lsLine);
    graph_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    graph_->setPen(QPen(Qt::red, 1));
    graph_->setAntialiased(false);
    graph_->setAdaptiveSampling(false);  // the store hands it a few points a column
    graph_->setSelectable(QCP::stNone);

    QObject::connect(plot_, &QCustomPlot::beforeReplot, plot_, [this, beforeReplot] {
        // The plot reads the pixel ratio once; follow the screen it is on.
        plot_->setBufferDevicePixelRatio(plot_->devicePixelRatioF());
        beforeReplot();
    });
}

QWidget* PlotAdapter::widget() const
{
    return plot_;
}

void PlotAdapter::queueReplot()
{
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotAdapter::replotOverlay()
{
    plot_->layer(QStringLiteral("overlay"))->replot();
}

void PlotAdapter::show(const ChartLayout& l, const std::vector<SeriesStore::Point>& points,
                       long double xMagnitude, long double yMagnitude, const QColor& background)
{
    auto magnitude = [](long double data, const AxisRange& r) {
        return std::max({data, std::fabs(r.lower), std::fabs(r.upper)});
    };
    xExponent_ = ExponentFor(xExponent_, magnitude(xMagnitude, l.bottomRange));
    yExponent_ = ExponentFor(yExponent_, magnitude(yMagnitude, l.leftRange));
    plot_->setBackground(background);
    // The axis rect's left column and bottom row are the first point's and
    // the lowest point's; its upper ends map one pixel beyond it.
    const int w = l.size.width();
    const int h = l.size.height();
    plot_->axisRect()->setMargins(QMargins(l.xl, l.yt + 1, w - l.xr, h - 1 - l.yb));
    auto range = [](const AxisRange& r, int exponent) {
        return QCPRange(double(std::ldexp(r.lower, exponent)),
                        double(std::ldexp(r.upper, exponent)));
    };
    plot_->xAxis->setRange(range(l.bottomRange, xExponent_));
    plot_->yAxis->setRange(range(l.leftRange, yExponent_));

    QVector<QCPGraphData> shown;
    shown.reserve(qsizetype(points.size()));
    for (const SeriesStore::Point& p : points)
        shown.push_back(QCPGraphData(std::ldexp(p.x, xExponent_), std::ldexp(p.y, yExponent_)));
    graph_->data()->set(shown, true);
    graph_->setVisible(!points.empty());
}
