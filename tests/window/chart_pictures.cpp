// SPDX-License-Identifier: GPL-3.0-or-later
// The window's two charts after calculations a user makes, saved as PNGs
// and, given a folder of references, compared with them pixel for pixel:
//   chart_pictures OUT_DIR [REFERENCE_DIR]
// The references are the charts' look as users know it; a change of the
// chart's drawing code must leave every pixel of them as it is. Each case
// is a calculation from the window's fields, then what the mouse did:
//   r100      R = 100, the rest as the window starts
//   a0        a = 0, R = 10, n = 20: growth without a bound
//   huge      a = 0, R = 2 until the values leave a double (up to 1.7e308)
//   tiny      a = 0, R = 1e-10: down through the denormals to zero
//   zoomed    r100, then a zoom drag on the time chart
//   scrolled  zoomed, then a scroll drag
//   chaotic   b = 10,5, R = 20, n = 10^7 points that never repeat
//   chaotic-zoomed  chaotic, then zoomed and scrolled
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "chart/line_chart.h"
#include "tests/support/chart_test_support.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/error_box.h"

using chart::LineChart;
using window::SetUpApplication;

namespace {

struct Case
{
    const char* name;
    QStringList fields;  // n, b, a, R
    std::function<void(LineChart&)> mouse;
};

void Zoom(LineChart& chart)
{
    const QRect plot = chart.plotRect();
    chart_test::Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(plot.width() / 5, 10),
                     plot.center() + QPoint(plot.width() / 5, plot.height() / 4));
}

void ZoomAndScroll(LineChart& chart)
{
    Zoom(chart);
    chart_test::Settle();
    const QRect plot = chart.plotRect();
    chart_test::Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(-23, 17));
}

// Into the band a chaotic series fills near the bottom, then on.
void ZoomLowAndScroll(LineChart& chart)
{
    const QRect plot = chart.plotRect();
    chart_test::Drag(chart, Qt::LeftButton, plot.bottomLeft() + QPoint(plot.width() / 3, -30),
                     plot.bottomLeft() + QPoint(plot.width() / 3 + 40, -2));
    chart_test::Settle();
    chart_test::Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(-23, 17));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpApplication();
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: chart_pictures OUT_DIR [REFERENCE_DIR]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "chart_pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    const std::vector<Case> cases {
        {"r100", {"100", "0,1", "1", "100"}, {}},
        {"a0", {"20", "0,1", "0", "10"}, {}},
        {"huge", {"2000", "0,1", "0", "2"}, {}},
        {"tiny", {"40", "0,1", "0", "1E-10"}, {}},
        {"zoomed", {"100", "0,1", "1", "100"}, Zoom},
        {"scrolled", {"100", "0,1", "1", "100"}, ZoomAndScroll},
        {"chaotic", {"10000000", "10,5", "1", "20"}, {}},
        {"chaotic-zoomed", {"10000000", "10,5", "1", "20"}, ZoomLowAndScroll},
    };
    const QStringList fields {"Edit1", "Edit2", "Edit8", "Edit9"};
    int failures = 0;
    for (const Case& c : cases) {
        QStringList boxes;
        window::error_box::SetReporter([&boxes](QWidget*, const QString& text) { boxes << text; });
        TForm1 form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        for (qsizetype i = 0; i < fields.size(); ++i)
            form.findChild<QLineEdit*>(fields[i])->setText(c.fields[i]);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        if (!QTest::qWaitFor([&form] { return !form.isCalculating(); }, 300000)) {
            std::fprintf(stderr, "chart_pictures: %s did not end\n", c.name);
            return 1;
        }
        chart_test::Settle();
        auto* time = form.findChild<LineChart*>(QStringLiteral("Chart1"));
        if (c.mouse) {
            c.mouse(*time);
            chart_test::Settle();
        }
        for (const char* chart : {"Chart1", "Chart2"}) {
            const QImage shot = form.findChild<LineChart*>(QLatin1String(chart))
                                    ->grab()
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            const QString file
                = QStringLiteral("%1-%2.png").arg(QLatin1String(c.name), QLatin1String(chart));
            if (!shot.save(out.filePath(file))) {
                std::fprintf(stderr, "chart_pictures: cannot write %s\n", qPrintable(file));
                return 1;
            }
            if (argc == 3) {
                const QImage reference
                    = QImage(QDir(QString::fromLocal8Bit(argv[2])).filePath(file))
                          .convertToFormat(QImage::Format_RGB32);
                if (reference != shot) {
                    std::fprintf(stderr, "chart_pictures: %s differs from its reference\n",
                                 qPrintable(file));
                    ++failures;
                }
            }
        }
        window::error_box::SetReporter({});
    }
    return failures == 0 ? 0 : 1;
}
