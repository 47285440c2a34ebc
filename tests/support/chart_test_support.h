// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart and window tests do to a chart as a user would meet it:
// let its repaint happen, drag across it, count its line's pixels.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QWidget>

#include "chart/line_chart.h"
#include "chart/line_chart_format.h"

namespace chart_test {

// A chart is handed its separators by the window that shows it; these tests
// stand in for the window with the regional settings the run names.
inline chart::ChartSeparators SystemSeparators()
{
    const QLocale locale = QLocale::system();
    return {locale.groupSeparator(), locale.decimalPoint()};
}

// The window's time chart: its titles, its separators, its size.
inline void DressAsTimeChart(chart::LineChart& chart, QSize size = QSize(297, 185))
{
    chart.setSeparators(SystemSeparators());
    chart.setTitle(QStringLiteral("Численность от времени"));
    chart.setBottomAxisTitle(QStringLiteral("Время"));
    chart.setLeftAxisTitle(QStringLiteral("Численность"));
    chart.resize(size);
}

// Lets pending repaints happen.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A press at from, a move half way, a release at to.
inline void Drag(QWidget& chart, Qt::MouseButton button, QPoint from, QPoint to)
{
    QTest::mousePress(&chart, button, {}, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseRelease(&chart, button, {}, to);
}

// The pixels of the line's pure red in area (all of the image by default).
inline int RedPixels(const QImage& image, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == QColor(Qt::red);
    return n;
}

}  // namespace chart_test
