// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the population-over-time chart of the starting texts (n = 100,
// a = 1, b = 0.1, R = 4) at its window size and saves it as a PNG:
//   chart_screenshot docs/chart.png
#include <QApplication>
#include <QPixmap>

#include "line_chart.h"
#include "series.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    LineChart chart;
    chart.setTitle(QStringLiteral("Численность от времени"));
    chart.setBottomAxisTitle(QStringLiteral("Время"));
    chart.setLeftAxisTitle(QStringLiteral("Численность"));
    chart.resize(297, 185);
    model::ComputeTimeSeries(100, 1.0, 0.1, 4.0,
                             [&chart](model::Point p) { chart.append(p.x, p.y); });
    chart.show();
    QApplication::processEvents();
    QApplication::processEvents();
    return chart.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
