// SPDX-License-Identifier: GPL-3.0-or-later
// The chart as a user meets it: its number format, where its labels go, its
// scale, its legend and its mouse, under the offscreen platform. The binary
// runs once under an English and once under a Russian regional setting.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

#include "chart/line_chart.h"
#include "chart/line_chart_format.h"
#include "chart/line_chart_ticks.h"
#include "tests/support/chart_test_support.h"

using chart::ChartSeparators;
using chart::FormatChartNumber;
using chart::LabelExtent;
using chart::LineChart;
using chart::PlanTicks;
using chart::TickPlan;

namespace {

using chart_test::Drag;
using chart_test::RedPixels;
using chart_test::Settle;

const ChartSeparators English {QStringLiteral(","), QStringLiteral(".")};
const ChartSeparators Russian {QString(QChar(0x00A0)), QStringLiteral(",")};

bool SystemIsRussian()
{
    return QLocale::system().language() == QLocale::Russian;
}

// A monospace stand-in for the label font: 6 px a character.
int SixPerChar(const QString& s)
{
    return 6 * int(s.size());
}

struct ShownChart
{
    LineChart chart;
    explicit ShownChart(const QVector<QPointF>& points = {}, QSize size = {297, 185})
    {
        chart_test::DressAsTimeChart(chart, size);
        for (const QPointF& p : points)
            chart.append(p.x(), p.y());
        chart.show();
        Settle();
    }
    QImage image()
    {
        Settle();
        return chart.grab().toImage();
    }
};

// The starting texts' population over a few generations, enough to overflow
// the legend.
QVector<QPointF> Ramp(int n)
{
    QVector<QPointF> points;
    for (int i = 1; i <= n; ++i)
        points.push_back({double(i), 100.0 * i + 0.25 * i * i});
    return points;
}

}  // namespace

class LineChartTest : public QObject
{
    Q_OBJECT

private slots:
    void formatsNumbers_data();
    void formatsNumbers();
    void plansTicks_data();
    void plansTicks();
    void plansNarrowAndWideRanges_data();
    void plansNarrowAndWideRanges();
    void refusesRanges_data();
    void refusesRanges();
    void scalesExactly_data();
    void scalesExactly();
    void showsZeroWhenEmpty();
    void drawsFirstAndLastPointsOnEdges();
    void keepsTheLineInsideThePlot_data();
    void keepsTheLineInsideThePlot();
    void drawsTicksOutsideAxisLines();
    void fillsLegendDownToPlot();
    void followsRegionalSeparators();
    void mouse_data();
    void mouse();
    void keepsRangeUntilRestored();
    void drawsExtremeValues_data();
    void drawsExtremeValues();
    void keepsPointsInAscendingOrder();
    void repaintsAfterEveryChange();
    void readsToAScreenReader();
};

void LineChartTest::formatsNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("expected");
    const QString nb(QChar(0x00A0));

    // Grouping and the separators given.
    QTest::newRow("groups of three") << 1234567.891 << false << "1,234,567.891";
    QTest::newRow("russian groups and comma")
        << 1234567.891 << true << "1" + nb + "234" + nb + "567,891";
    QTest::newRow("no group below a thousand") << 999.0 << false << "999";
    // Three decimals, rounded from the exact binary value.
    QTest::newRow("trailing zeros dropped") << 0.1 << false << "0.1";
    QTest::newRow("integer has no point") << 100.0 << true << "100";
    QTest::newRow("1.0005 is stored below the tie") << 1.0005 << false << "1";
    QTest::newRow("exact tie goes away from zero") << 2.0625 << false << "2.063";
    QTest::newRow("rounding carries into a new group") << 999.9996 << false << "1,000";
    // Signs.
    QTest::newRow("negative") << -1234.5 << true << "-1" + nb + "234,5";
    QTest::newRow("rounds to zero without a sign") << -0.0004 << false << "0";
    QTest::newRow("negative zero") << -0.0 << false << "0";
    // More than 18 integer digits: 15 significant digits and an exponent.
    QTest::newRow("largest grouped") << 999999999999999872.0 << false << "999,999,999,999,999,872";
    QTest::newRow("1e18") << 1e18 << false << "1E18";
    QTest::newRow("near the top of a double") << -1.7e308 << false << "-1.7E308";
    QTest::newRow("exponent with the russian comma") << 1.2345e20 << true << "1,2345E20";
    QTest::newRow("15 digits rounded") << 1.23456789012345678e30 << false << "1.23456789012346E30";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << "";
}

void LineChartTest::formatsNumbers()
{
    QFETCH(double, value);
    QFETCH(bool, russian);
    QFETCH(QString, expected);
    QCOMPARE(FormatChartNumber(value, russian ? Russian : English), expected);
}

void LineChartTest::plansTicks_data()
{
    // Worked by hand with labels 6 px a character and a 6-px gap: two
    // labels fit when their centres stand (w1 + w2) / 2 + 6 apart.
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<int>("count");

    // step 10: "90" and "100" 20 px apart need 21.
    QTest::newRow("0..100 over 200 px") << 0.0 << 100.0 << 200 << 20.0 << 0.0 << 100.0 << 6;
    // step 2 fails at "8"/"10" (15 > 12); step 5 is 30 px apart.
    QTest::newRow("0..100 over 600 px") << 0.0 << 100.0 << 600 << 5.0 << 0.0 << 100.0 << 21;
    // Only the multiples inside the range: 20 … 100.
    QTest::newRow("1..100 over 200 px") << 1.0 << 100.0 << 200 << 20.0 << 20.0 << 100.0 << 5;
    // The doubles 0.3 and 0.9 lie a hair off the decimals; both still get a label.
    QTest::newRow("0.3..0.9 keeps its ends") << 0.3 << 0.9 << 240 << 0.1 << 0.3 << 0.9 << 7;
    // step 20: "-40" and "-20" 20 px apart need 24.
    QTest::newRow("-50..50 over 100 px") << -50.0 << 50.0 << 100 << 50.0 << -50.0 << 50.0 << 3;
    // 2e307 and 5e307 crowd "-1.5E308"; 1e308 is 88 px apart.
    QTest::newRow("the whole double")
        << -1.7e308 << 1.7e308 << 300 << 1e308 << -1e308 << 1e308 << 3;
    // Labels all read "0", so the narrowest label bounds the step.
    QTest::newRow("far below the labels' digits")
        << 1e-300 << 3e-300 << 200 << 2e-301 << 1e-300 << 3e-300 << 11;
    QTest::newRow("axis shorter than a label") << 0.0 << 1.0 << 5 << 5.0 << 0.0 << 0.0 << 1;
}

void LineChartTest::plansTicks()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, pixels);
    QFETCH(double, step);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(int, count);

    const TickPlan plan = PlanTicks(lower, upper, pixels, SixPerChar, 6, English);
    QVERIFY2(std::fabs(double(plan.step) / step - 1) < 1e-12,
             qPrintable(QString::number(double(plan.step))));
    QCOMPARE(int(plan.ticks.size()), count);
    QCOMPARE(plan.labels.size(), qsizetype(count));
    QVERIFY(std::fabs(double(plan.ticks.front()) - first) <= 1e-12 * std::fabs(step));
    QVERIFY(std::fabs(double(plan.ticks.back()) - last) <= 1e-12 * std::fabs(step));
    for (std::size_t i = 0; i < plan.ticks.size(); ++i)
        QCOMPARE(plan.labels[qsizetype(i)], FormatChartNumber(double(plan.ticks[i]), English));
    // Three minor ticks between labels, across the whole range.
    for (long double t : plan.subTicks) {
        QVERIFY(t >= lower - 1e-9L * (upper - lower) && t <= upper + 1e-9L * (upper - lower));
        const long double quarters = t / (plan.step / 4);
        QVERIFY(std::fabs(quarters - std::round(quarters)) < 1e-6L);
        QVERIFY(std::fmod(std::round(quarters), 4.0L) != 0);
    }
    if (count >= 2)
        QCOMPARE(int(plan.subTicks.size()) >= 3 * (count - 1), true);
}

void LineChartTest::plansNarrowAndWideRanges_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("width");  // of the range, in 2^-60 of lower
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("gap");

    // The narrowest range a zoom keeps is 2^-60 of the magnitude; there a
    // quarter step lies beyond 2^64 multiples of the step from zero.
    for (double lower : {100.0, 59049.0, 1.0, 1e300, -1e300})
        QTest::newRow(qPrintable(QStringLiteral("narrow from %1").arg(lower)))
            << lower << 1.5 << 116 << 12 << 0;
    // About 16 labels that all fit and all read "1".
    QTest::newRow("narrow with room for 16 labels") << 1.0 << 1.0 << 400 << 12 << 0;
    QTest::newRow("narrow over a long axis") << 64.0 << 1.0 << 2000 << 20 << 1;
    QTest::newRow("narrow over a million pixels") << 3.0 << 1.0 << 1000000 << 1 << 0;
    QTest::newRow("denormal from zero") << 0.0 << 0.0 << 300 << 6 << 4;
    QTest::newRow("the whole double, one-pixel labels") << -1.7e308 << 0.0 << 5000 << 1 << 0;
}

void LineChartTest::plansNarrowAndWideRanges()
{
    QFETCH(double, lower);
    QFETCH(double, width);
    QFETCH(int, pixels);
    QFETCH(int, labelWidth);
    QFETCH(int, gap);
    const long double from = lower;
    const long double to = width > 0 ? from + std::fabs(from) * width * 0x1p-60L
        : lower == 0                 ? 4.9406564584124654e-324L
                                     : -from;
    const LabelExtent extent = [labelWidth](const QString&) { return labelWidth; };

    const TickPlan plan = PlanTicks(from, to, pixels, extent, gap, English);
    QVERIFY(plan.step > 0);
    QVERIFY(!plan.ticks.empty());
    QVERIFY(plan.ticks.size() <= std::size_t(pixels) + 1);
    QVERIFY(plan.subTicks.size() <= std::size_t(pixels) + 1);
    QCOMPARE(plan.labels.size(), qsizetype(plan.ticks.size()));
    const long double slack = (to - from) * 1e-9L;
    const long double pixelsPerUnit = pixels / (to - from);
    for (std::size_t i = 0; i < plan.ticks.size(); ++i) {
        const long double t = plan.ticks[i];
        QVERIFY(t >= from - slack && t <= to + slack);
        QCOMPARE(plan.labels[qsizetype(i)], FormatChartNumber(double(t), English));
        // Apart by their widths: distinct values, never on the same pixel.
        if (i > 0)
            QVERIFY((t - plan.ticks[i - 1]) * pixelsPerUnit >= labelWidth + gap - 1e-6L);
    }
    for (std::size_t i = 0; i < plan.subTicks.size(); ++i) {
        const long double t = plan.subTicks[i];
        QVERIFY(t >= from - slack && t <= to + slack);
        QVERIFY(i == 0 || t > plan.subTicks[i - 1]);
        QVERIFY(std::find(plan.ticks.begin(), plan.ticks.end(), t) == plan.ticks.end());
    }
}

void LineChartTest::refusesRanges_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("pixels");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("empty") << 5.0 << 5.0 << 200;
    QTest::newRow("reversed") << 5.0 << 1.0 << 200;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 200;
    QTest::newRow("infinite") << -inf << inf << 200;
    QTest::newRow("no pixels") << 0.0 << 1.0 << 0;
    QTest::newRow("negative pixels") << 0.0 << 1.0 << -3;
}

void LineChartTest::refusesRanges()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, pixels);
    const TickPlan plan = PlanTicks(lower, upper, pixels, SixPerChar, 6, English);
    QCOMPARE(double(plan.step), 0.0);
    QVERIFY(plan.ticks.empty());
    QVERIFY(plan.subTicks.empty());
}

void LineChartTest::scalesExactly_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<bool>("centredX");  // one x value: it sits in the middle
    QTest::addColumn<bool>("centredY");

    QTest::newRow("series") << QVector<QPointF> {{1, 100}, {2, 154.745}, {3, 50}, {4, 80}} << false
                            << false;
    QTest::newRow("negative and positive") << QVector<QPointF> {{-2, -3}, {4, 7}} << false << false;
    QTest::newRow("one point") << QVector<QPointF> {{0.1, 100}} << true << true;
    QTest::newRow("equal values") << QVector<QPointF> {{1, 5}, {2, 5}, {3, 5}} << false << true;
    QTest::newRow("equal zeros") << QVector<QPointF> {{1, 0}, {2, 0}} << false << true;
    QTest::newRow("one huge point") << QVector<QPointF> {{1, 1.7e308}} << true << true;
    QTest::newRow("tiny values") << QVector<QPointF> {{1, 1e-300}, {2, 3e-300}, {3, 2e-300}}
                                 << false << false;
}

void LineChartTest::scalesExactly()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(bool, centredX);
    QFETCH(bool, centredY);
    ShownChart shown(points);

    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    auto check = [](const LineChart::Axis& axis, double min, double max, bool centred) {
        if (centred) {
            QVERIFY(axis.lower < min && axis.upper > max);
            const double middle = axis.lower / 2 + axis.upper / 2;
            QVERIFY2(std::fabs(middle - min) <= 1e-12 * std::max(1.0, std::fabs(min)),
                     qPrintable(QString::number(middle)));
        } else {
            QCOMPARE(axis.lower, min);
            QCOMPARE(axis.upper, max);
        }
        QVERIFY(!axis.ticks.isEmpty());
    };
    check(shown.chart.bottomAxis(), minX, maxX, centredX);
    if (QTest::currentTestFailed())
        return;
    check(shown.chart.leftAxis(), minY, maxY, centredY);
}

void LineChartTest::showsZeroWhenEmpty()
{
    ShownChart empty;
    for (const LineChart::Axis& axis : {empty.chart.bottomAxis(), empty.chart.leftAxis()}) {
        QCOMPARE(axis.labels, QStringList {QStringLiteral("0")});
        QCOMPARE(axis.ticks, QVector<double> {0.0});
        QCOMPARE(axis.lower + axis.upper, 0.0);  // the 0 in the middle
    }
    QVERIFY(empty.chart.legendRows().isEmpty());
    QVERIFY(empty.chart.legendRect().isNull());
    QCOMPARE(RedPixels(empty.image(), empty.chart.rect()), 0);

    // Points bring the legend, which takes room from the plot.
    ShownChart full(Ramp(3));
    QVERIFY(full.chart.plotRect().right() < empty.chart.plotRect().right() - 20);
    QVERIFY(full.chart.legendRect().left() > full.chart.plotRect().right());

    // Clearing gives the empty look back.
    full.chart.clear();
    QCOMPARE(full.chart.count(), qsizetype(0));
    QCOMPARE(full.chart.leftAxis().labels, QStringList {QStringLiteral("0")});
    QCOMPARE(full.chart.plotRect(), empty.chart.plotRect());
}

void LineChartTest::drawsFirstAndLastPointsOnEdges()
{
    ShownChart shown({{1, 1}, {2, 3}, {3, 2}, {4, 5}});
    const QImage image = shown.image();
    const QRect plot = shown.chart.plotRect();
    // First point lowest, last highest: both on corners of the plot.
    QCOMPARE(image.pixelColor(plot.left(), plot.bottom()), QColor(Qt::red));
    QCOMPARE(image.pixelColor(plot.right(), plot.top()), QColor(Qt::red));
    // Nothing red outside the plot but the legend's samples.
    const int outside = RedPixels(image, image.rect()) - RedPixels(image, plot)
        - RedPixels(image, shown.chart.legendRect());
    QCOMPARE(outside, 0);

    // The panel: button-face grey with a raised bevel, light above, dark below.
    const QPalette palette = shown.chart.palette();
    QCOMPARE(image.pixel(2, image.height() / 2), palette.color(QPalette::Button).rgb());
    QCOMPARE(image.pixel(0, 0), palette.color(QPalette::Light).rgb());
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1),
             palette.color(QPalette::Dark).rgb());
    // The legend: white inside, a black shadow below and to the right.
    const QRect legend = shown.chart.legendRect();
    QCOMPARE(image.pixelColor(legend.left() + 1, legend.bottom() - 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor(legend.right() + 2, legend.bottom() + 2), QColor(Qt::black));
}

void LineChartTest::keepsTheLineInsideThePlot_data()
{
    // Zoom drags from and to points of the plot, as parts of its size, over
    // a line that rises steeply (and falls, for the last): the line leaves
    // the zoomed range through each of its sides.
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("falling");
    QTest::newRow("through the top") << QPointF(0.5, 0.05) << QPointF(0.9, 0.5) << false;
    QTest::newRow("through the right") << QPointF(0.05, 0.5) << QPointF(0.6, 0.95) << false;
    QTest::newRow("through the bottom") << QPointF(0.3, 0.5) << QPointF(0.9, 0.9) << true;
    QTest::newRow("through the left") << QPointF(0.4, 0.1) << QPointF(0.95, 0.6) << true;
}

// Nothing red outside the plot but the legend's samples, however the line
// leaves the range.
void LineChartTest::keepsTheLineInsideThePlot()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, falling);
    QVector<QPointF> points = Ramp(100);
    if (falling) {
        for (QPointF& p : points)
            p.setY(-p.y());
    }
    ShownChart shown(points);
    LineChart& chart = shown.chart;
    const QRect plot = chart.plotRect();
    auto at = [&plot](QPointF share) {
        return plot.topLeft()
            + QPoint(int(share.x() * plot.width()), int(share.y() * plot.height()));
    };
    Drag(chart, Qt::LeftButton, at(from), at(to));
    QVERIFY(chart.hasKeptRange());
    const QImage image = shown.image();
    const QRect zoomed = chart.plotRect();
    QVERIFY(RedPixels(image, zoomed) > 10);
    QCOMPARE(RedPixels(image) - RedPixels(image, zoomed) - RedPixels(image, chart.legendRect()), 0);
}

void LineChartTest::drawsTicksOutsideAxisLines()
{
    // Both axes alike: a 2-px black line along the plot's edge, and outside
    // it grey ticks of 4 px at the labels and 2 px between them.
    ShownChart shown(Ramp(100));
    const QImage image = shown.image();
    const QRect plot = shown.chart.plotRect();
    const QColor black(Qt::black), gray(128, 128, 128);
    const LineChart::Axis x = shown.chart.bottomAxis();
    const LineChart::Axis y = shown.chart.leftAxis();
    QVERIFY(x.ticks.size() >= 2 && y.ticks.size() >= 2);
    auto column = [&](double v) {
        return int(std::lround(
            plot.left() + (v - x.lower) / (x.upper - x.lower) * (plot.right() - plot.left())));
    };
    auto row = [&](double v) {
        return int(std::lround(
            plot.bottom() - (v - y.lower) / (y.upper - y.lower) * (plot.bottom() - plot.top())));
    };
    // The pixel k outward from the plot's edge at value v: 0 and 1 are the
    // line, then the tick.
    using Outward = std::function<QColor(double v, int k)>;
    const Outward bottom
        = [&](double v, int k) { return image.pixelColor(column(v), plot.bottom() + k); };
    const Outward left = [&](double v, int k) { return image.pixelColor(plot.left() - k, row(v)); };
    for (const auto& [axis, outward] : {std::pair {x, bottom}, std::pair {y, left}}) {
        const double major = axis.ticks[1];
        const double minor = axis.ticks[0] + (axis.ticks[1] - axis.ticks[0]) / 4;
        for (const auto& [at, length] : {std::pair {major, 4}, std::pair {minor, 2}}) {
            const QString where = QStringLiteral("tick at %1").arg(at);
            for (int k = 0; k < 2; ++k)
                QVERIFY2(outward(at, k) == black, qPrintable(where));
            for (int k = 2; k < 2 + length; ++k)
                QVERIFY2(outward(at, k) == gray, qPrintable(where));
            QVERIFY2(outward(at, 2 + length) != gray, qPrintable(where));
        }
    }
}

void LineChartTest::fillsLegendDownToPlot()
{
    const QVector<QPointF> points = Ramp(100);
    ShownChart shown(points);
    const QStringList rows = shown.chart.legendRows();
    // About eleven rows fit at the window's size; each is a value from the first.
    QVERIFY2(rows.size() >= 10 && rows.size() <= 12, qPrintable(QString::number(rows.size())));
    const ChartSeparators separators = chart_test::SystemSeparators();
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], FormatChartNumber(points[i].y(), separators));
    const QRect legend = shown.chart.legendRect();
    QVERIFY(legend.top() >= 185 / 10 && legend.top() <= 185 / 10 + 1);
    QVERIFY(legend.bottom() <= shown.chart.plotRect().bottom());

    // A few points: a row each. A taller chart: more rows.
    QCOMPARE(ShownChart(Ramp(3)).chart.legendRows().size(), qsizetype(3));
    QVERIFY(ShownChart(points, {297, 400}).chart.legendRows().size() > rows.size() + 10);
}

void LineChartTest::followsRegionalSeparators()
{
    const QString nb(QChar(0x00A0));
    ShownChart shown({{1, 1234.5678}, {2, -0.5}, {3, 1e6}, {4, 20000}});
    // Handed one set after the other on a chart already laid out: each time
    // the legend, the labels and the description are all written anew.
    for (bool russian : {!SystemIsRussian(), SystemIsRussian(), !SystemIsRussian()}) {
        shown.chart.setSeparators(russian ? Russian : English);
        QCOMPARE(shown.chart.separators(), russian ? Russian : English);
        const QStringList expected = russian
            ? QStringList {"1" + nb + "234,568", "-0,5", "1" + nb + "000" + nb + "000",
                           "20" + nb + "000"}
            : QStringList {"1,234.568", "-0.5", "1,000,000", "20,000"};
        QCOMPARE(shown.chart.legendRows(), expected);
        // The axis labels of thousands are grouped the same way.
        const LineChart::Axis left = shown.chart.leftAxis();
        int grouped = 0;
        for (qsizetype i = 0; i < left.labels.size(); ++i) {
            if (std::fabs(left.ticks[i]) >= 1000) {
                QVERIFY2(left.labels[i].contains(russian ? nb : QStringLiteral(",")),
                         qPrintable(left.labels[i]));
                ++grouped;
            }
        }
        QVERIFY(grouped > 0);
        QVERIFY2(shown.chart.description().contains(
                     russian ? "от -0,5 до 1" + nb + "000" + nb + "000" : "от -0.5 до 1,000,000"),
                 qPrintable(shown.chart.description()));
    }
}

void LineChartTest::mouse_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QString>("outcome");  // zoom, restore, none, scroll

    QTest::newRow("towards lower right zooms") << Qt::LeftButton << QPoint(60, 40) << "zoom";
    QTest::newRow("17 px both ways zooms") << Qt::LeftButton << QPoint(17, 17) << "zoom";
    QTest::newRow("16 px across is not a drag") << Qt::LeftButton << QPoint(16, 60) << "none";
    QTest::newRow("16 px down is not a drag") << Qt::LeftButton << QPoint(60, 16) << "none";
    QTest::newRow("up left restores") << Qt::LeftButton << QPoint(-30, -30) << "restore";
    QTest::newRow("up right restores") << Qt::LeftButton << QPoint(30, -30) << "restore";
    QTest::newRow("down left restores") << Qt::LeftButton << QPoint(-30, 30) << "restore";
    QTest::newRow("short up left leaves the zoom") << Qt::LeftButton << QPoint(-16, -30) << "none";
    QTest::newRow("right drag scrolls") << Qt::RightButton << QPoint(30, -20) << "scroll";
    QTest::newRow("short right drag scrolls too") << Qt::RightButton << QPoint(-3, 5) << "scroll";
}

void LineChartTest::mouse()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, move);
    QFETCH(QString, outcome);
    ShownChart shown(Ramp(100));
    LineChart& chart = shown.chart;
    const LineChart::Axis autoX = chart.bottomAxis();
    const LineChart::Axis autoY = chart.leftAxis();

    // Start from a zoom, so that a restore shows.
    const QRect plot = chart.plotRect();
    Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(10, 10), plot.center() + QPoint(20, 20));
    QVERIFY(chart.hasKeptRange());
    const LineChart::Axis x = chart.bottomAxis();
    const LineChart::Axis y = chart.leftAxis();
    Settle();

    // Value at a pixel on the plot: linear between its edges.
    auto valueX = [&](int px) {
        return x.lower + (x.upper - x.lower) * (px - plot.left()) / (plot.right() - plot.left());
    };
    auto valueY = [&](int py) {
        return y.lower + (y.upper - y.lower) * (plot.bottom() - py) / (plot.bottom() - plot.top());
    };
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 3, plot.height() / 3);
    const QPoint to = from + move;
    Drag(chart, button, from, to);

    const LineChart::Axis nx = chart.bottomAxis();
    const LineChart::Axis ny = chart.leftAxis();
    auto near = [](double a, double b, double scale) { return std::fabs(a - b) <= 1e-9 * scale; };
    const double sx = x.upper - x.lower;
    const double sy = y.upper - y.lower;
    if (outcome == u"zoom") {
        QVERIFY(near(nx.lower, valueX(from.x()), sx));
        QVERIFY(near(nx.upper, valueX(to.x()), sx));
        QVERIFY(near(ny.lower, valueY(to.y()), sy));
        QVERIFY(near(ny.upper, valueY(from.y()), sy));
    } else if (outcome == u"restore") {
        QVERIFY(!chart.hasKeptRange());
        QCOMPARE(nx.lower, autoX.lower);
        QCOMPARE(nx.upper, autoX.upper);
        QCOMPARE(ny.lower, autoY.lower);
        QCOMPARE(ny.upper, autoY.upper);
    } else if (outcome == u"scroll") {
        // The points follow the mouse.
        const double dx = -sx * move.x() / (plot.right() - plot.left());
        const double dy = sy * move.y() / (plot.bottom() - plot.top());
        QVERIFY(near(nx.lower, x.lower + dx, sx));
        QVERIFY(near(nx.upper, x.upper + dx, sx));
        QVERIFY(near(ny.lower, y.lower + dy, sy));
        QVERIFY(near(ny.upper, y.upper + dy, sy));
    } else {
        QCOMPARE(nx.lower, x.lower);
        QCOMPARE(nx.upper, x.upper);
        QCOMPARE(ny.lower, y.lower);
        QCOMPARE(ny.upper, y.upper);
    }
    if (outcome != u"restore")
        QVERIFY(chart.hasKeptRange());
}

void LineChartTest::keepsRangeUntilRestored()
{
    ShownChart shown(Ramp(100));
    LineChart& chart = shown.chart;
    const QRect plot = chart.plotRect();
    Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(25, 10));
    const LineChart::Axis x = chart.bottomAxis();
    const LineChart::Axis y = chart.leftAxis();

    // A recalculation: other points, same range.
    chart.clear();
    for (int i = 1; i <= 10; ++i)
        chart.append(i / 10.0, 1000.0 * i);
    Settle();
    QCOMPARE(chart.bottomAxis().lower, x.lower);
    QCOMPARE(chart.bottomAxis().upper, x.upper);
    QCOMPARE(chart.leftAxis().lower, y.lower);
    QCOMPARE(chart.leftAxis().upper, y.upper);

    // Restored: the new points' own range.
    Drag(chart, Qt::LeftButton, plot.center(), plot.center() - QPoint(30, 30));
    QCOMPARE(chart.bottomAxis().lower, 0.1);
    QCOMPARE(chart.bottomAxis().upper, 1.0);
    QCOMPARE(chart.leftAxis().lower, 1000.0);
    QCOMPARE(chart.leftAxis().upper, 10000.0);
}

void LineChartTest::drawsExtremeValues_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    const double big = 1.7e308;
    QVector<QPointF> doubling;  // a = 0, R = 2: the population doubles up to the top
    for (int i = 0; i <= 1016; ++i)
        doubling.push_back({double(i + 1), std::ldexp(100.0, i)});
    QTest::newRow("doubling to 7e307") << doubling;
    QTest::newRow("sum beyond a double")
        << QVector<QPointF> {{1, big}, {2, big}, {3, big}, {4, big / 2}};
    QTest::newRow("both ends of a double")
        << QVector<QPointF> {{1, big}, {2, -big}, {3, big}, {4, -big}};
    QTest::newRow("huge and tiny mixed")
        << QVector<QPointF> {{1, 1e-200}, {2, big}, {3, 5}, {4, 4.9e-324}, {5, -3}};
    QTest::newRow("x across a double") << QVector<QPointF> {{-big, 1}, {0, 2}, {big, 3}};
    QTest::newRow("all tiny") << QVector<QPointF> {
        {1e-300, 1e-310}, {2e-300, 3e-310}, {3e-300, 2e-310}};
}

void LineChartTest::drawsExtremeValues()
{
    QFETCH(QVector<QPointF>, points);
    ShownChart shown(points);
    LineChart& chart = shown.chart;

    double minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    QCOMPARE(chart.bottomAxis().lower, points.front().x());
    QCOMPARE(chart.bottomAxis().upper, points.back().x());
    QCOMPARE(chart.leftAxis().lower, minY);
    QCOMPARE(chart.leftAxis().upper, maxY);
    for (const LineChart::Axis& axis : {chart.bottomAxis(), chart.leftAxis()}) {
        QVERIFY(!axis.labels.isEmpty());
        for (const QString& label : axis.labels)
            QVERIFY(!label.isEmpty());
    }
    // Stored exactly, but for values below 2^-751 of the axis' largest.
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(chart.xValue(i), points[i].x());
        if (std::fabs(points[i].y()) >= std::ldexp(maxY, -751))
            QCOMPARE(chart.yValue(i), points[i].y());
    }
    const QImage full = shown.image();
    QVERIFY(RedPixels(full, chart.plotRect()) > 10);

    // A zoom into it draws too: the new range, labelled, in a new picture.
    const QRect plot = chart.plotRect();
    Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(5, 5), plot.center());
    QVERIFY(chart.hasKeptRange());
    QVERIFY(chart.bottomAxis().upper < points.back().x());
    QVERIFY(chart.leftAxis().lower > minY);
    for (const LineChart::Axis& axis : {chart.bottomAxis(), chart.leftAxis()})
        QVERIFY(!axis.labels.isEmpty());
    QVERIFY(shown.image() != full);
}

void LineChartTest::keepsPointsInAscendingOrder()
{
    LineChart chart;
    chart.append(1, 10);
    chart.append(3, 30);
    chart.append(2, 20);
    chart.append(4, 40);
    chart.append(std::numeric_limits<double>::quiet_NaN(), 50);
    QCOMPARE(chart.count(), qsizetype(4));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(chart.xValue(i), i + 1.0);
        QCOMPARE(chart.yValue(i), 10.0 * (i + 1));
    }
}

namespace {

// The accessibility events sent, as a screen reader would receive them.
QList<std::pair<QObject*, QAccessible::Event>> AccessibleEvents;

void RecordAccessibleEvent(QAccessibleEvent* event)
{
    AccessibleEvents.push_back({event->object(), event->type()});
}

int EventsOf(QObject* object, QAccessible::Event type)
{
    return int(std::count(AccessibleEvents.begin(), AccessibleEvents.end(),
                          std::pair<QObject*, QAccessible::Event>(object, type)));
}

}  // namespace

// The chart through Qt's accessibility interface: a chart named by its
// title, described by what its picture shows, with no nameless part inside;
// each change of points is told once, at the repaint that shows it.
void LineChartTest::readsToAScreenReader()
{
    if (!SystemIsRussian())
        QSKIP("the description is written with the Russian separators");
    const QAccessible::UpdateHandler previous
        = QAccessible::installUpdateHandler(RecordAccessibleEvent);
    // As a screen reader turns it on.
    QPlatformAccessibility* platform
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QFAIL("the platform has no accessibility");
    platform->setActive(true);
    AccessibleEvents.clear();
    {
        ShownChart shown({{1, 1}, {2, 3}, {3, 2.5}, {4, 5}});
        LineChart& chart = shown.chart;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Chart);
        QCOMPARE(face->childCount(), 0);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Численность от времени"));
        QCOMPARE(face->text(QAccessible::Description),
                 QStringLiteral("4 точки. Время: от 1 до 4. Численность: от 1 до 5. "
                                "Легенда: 1; 3; 2,5; 5."));
        QCOMPARE(EventsOf(&chart, QAccessible::DescriptionChanged), 1);
        QCOMPARE(EventsOf(&chart, QAccessible::NameChanged), 1);

        // Many appends, one repaint: one change told, the new figures in it.
        for (int i = 5; i <= 21; ++i)
            chart.append(i, -1e20 * i);
        QCOMPARE(EventsOf(&chart, QAccessible::DescriptionChanged), 1);
        Settle();
        chart.repaint();
        QCOMPARE(EventsOf(&chart, QAccessible::DescriptionChanged), 2);
        const QString description = face->text(QAccessible::Description);
        QVERIFY2(description.startsWith(QStringLiteral("21 точка. Время: от 1 до 21. "
                                                       "Численность: от -2,1E21 до 5. "
                                                       "Легенда: 1; 3; 2,5; 5; -")),
                 qPrintable(description));
        // A repaint that shows nothing new tells nothing.
        chart.repaint();
        QCOMPARE(EventsOf(&chart, QAccessible::DescriptionChanged), 2);

        chart.setTitle(QStringLiteral("Численность от b"));
        Settle();
        chart.repaint();
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Численность от b"));
        QCOMPARE(EventsOf(&chart, QAccessible::NameChanged), 2);

        chart.clear();
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Нет точек."));
        // The program's own name for it comes first.
        chart.setAccessibleName(QStringLiteral("График"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("График"));
    }
    platform->setActive(false);
    QAccessible::installUpdateHandler(previous);
}

QTEST_MAIN(LineChartTest)
namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

// However many changes come between two paints, each change after a paint
// brings a paint again, also after the chart was hidden; appends that ask
// for none bring none until update().
void LineChartTest::repaintsAfterEveryChange()
{
    LineChart chart;
    chart.resize(300, 200);
    PaintCounter counter;
    chart.installEventFilter(&counter);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    Settle();
    const auto paintedAfter = [&](const std::function<void()>& change) {
        const int before = counter.paints;
        change();
        Settle();
        return counter.paints > before;
    };
    QVERIFY(paintedAfter([&] {
        for (int i = 1; i <= 3; ++i)
            chart.append(i, i);
    }));
    QVERIFY(paintedAfter([&] { chart.append(4, 1); }));
    QVERIFY(paintedAfter([&] { chart.append(5, 2); }));
    chart.hide();
    chart.append(6, 7);
    QVERIFY(paintedAfter([&] { chart.show(); }));
    QVERIFY(paintedAfter([&] { chart.append(7, 0); }));

    chart.beginTrajectory([](double y) { return y / 2; });
    Settle();
    const std::vector<double> ys = {8, 4, 2, 1};
    QVERIFY(!paintedAfter([&] { chart.appendTrajectory(1, ys, LineChart::Repaint::Later); }));
    QCOMPARE(chart.count(), qsizetype(4));
    QVERIFY(paintedAfter([&] { chart.update(); }));
    QVERIFY(paintedAfter([&] { chart.appendTrajectory(5, std::vector<double> {0.5}); }));
}

#include "line_chart_test.moc"
