// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the population-over-time chart of the starting texts (n = 100,
// a = 1, b = 0.1, R = 4) at its window size and saves it as a PNG; given
// the README's picture, fails unless it shows the same pixels:
//   chart_screenshot OUT.png [docs/chart.png]
// After a change of the chart's look, copy OUT.png over docs/chart.png.
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPixmap>

#include <cstdio>

#include "chart/line_chart.h"
#include "model/series.h"

using chart::LineChart;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: chart_screenshot OUT.png [REFERENCE.png]\n");
        return 2;
    }
    LineChart chart;
    // As the window hands them over.
    const QLocale locale = QLocale::system();
    chart.setSeparators({locale.groupSeparator(), locale.decimalPoint()});
    chart.setTitle(QStringLiteral("Численность от времени"));
    chart.setBottomAxisTitle(QStringLiteral("Время"));
    chart.setLeftAxisTitle(QStringLiteral("Численность"));
    chart.resize(297, 185);
    model::ComputeTimeSeries(100, 1.0, 0.1, 4.0,
                             [&chart](model::Point p) { chart.append(p.x, p.y); });
    chart.show();
    QApplication::processEvents();
    QApplication::processEvents();
    const QImage shot = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!shot.save(out)) {
        std::fprintf(stderr, "chart_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const QImage reference
            = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        if (reference != shot) {
            std::fprintf(stderr, "chart_screenshot: %s no longer shows the chart; it looks as %s\n",
                         argv[2], argv[1]);
            return 1;
        }
    }
    return 0;
}
