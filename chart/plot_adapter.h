// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart asks of QCustomPlot: a widget that paints the chart's own
// parts on its layers and the series' line between them, fast and aliased.
//
// QCustomPlot ignores any axis range beyond 1e250 (about 2^830) or narrower
// than 1e-280, and populations reach 1.7e308. So each axis hands the plot
// its values times 2^exponent, chosen to keep the magnitudes it shows
// within [2^-200, 2^800]. Past the top the exponent moves to put them near
// 2^700 (a growing series rescales at most three times before a double
// ends, and only values below 2^-751 of the same axis lose digits); below
// the bottom it moves them to 1, which loses nothing.
#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QRect>

#include "chart_layout.h"
#include "series_store.h"

class QCustomPlot;
class QCPGraph;
class QPainter;
class QWidget;

class PlotAdapter
{
public:
    using Paint = std::function<void(QPainter*)>;
    struct Layers
    {
        Paint panel;    // at the bottom
        Paint axes;     // the plot's outline, grid, axis lines and ticks
        Paint texts;    // above the line: titles, labels, legend
        Paint overlay;  // at the top: the zoom rectangle
    };

    // The plot is a child of parent, transparent for the mouse; before each
    // repaint it calls beforeReplot, which hands it what to show.
    PlotAdapter(QWidget* parent, Layers layers, std::function<void()> beforeReplot);

    QWidget* widget() const;
    // Repaints at the next turn of the event loop, once however often asked.
    void queueReplot();
    void replotOverlay();

    // The line through points (in the points' own values, in order) over
    // the layout's plot, each axis scaled to magnitudes up to its own.
    void show(const ChartLayout& layout, const std::vector<SeriesStore::Point>& points,
              long double xMagnitude, long double yMagnitude, const QColor& background);

private:
    QCustomPlot* plot_;
    QCPGraph* graph_;
    int xExponent_ = 0;
    int yExponent_ = 0;
};
