// SPDX-License-Identifier: GPL-3.0-or-later
// The charts with the extreme series a calculation can produce: values near
// the ends of the double range, signs that alternate, denormals, a single
// point, equal values. Each must draw in bounded time with readable axes and
// legend, and no text it paints may read "nan" or "inf".
#include <QApplication>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "chart/line_chart.h"
#include "chart/line_chart_format.h"
#include "model/series.h"
#include "tests/support/chart_test_support.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/error_box.h"

using chart::ChartSeparators;
using chart::LineChart;
using window::SetUpApplication;

namespace {

using chart_test::RedPixels;

using Points = std::vector<model::Point>;

// A text as painted: the room of its line, and of its digits (no
// descenders: rows of digits stand as close as that).
struct PaintedText
{
    QString text;
    QRectF line;
    QRectF digits;
};

// Every text a painter draws on it, where it lands, and nothing else.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : size_(size)
    { }
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QVector<PaintedText>& texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine()
            : QPaintEngine(AllFeatures)
        { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // The engine takes every feature, so the painter's transform
            // is left to it: the turned title is turned here.
            const QTransform t = state->transform();
            const QRectF line(at.x(), at.y() - item.ascent(), item.width(),
                              item.ascent() + item.descent());
            const QRectF digits(at.x(), at.y() - item.ascent(), item.width(), item.ascent());
            texts.push_back({item.text(), t.mapRect(line), t.mapRect(digits)});
        }
        Type type() const override { return User; }
        QVector<PaintedText> texts;
    };
    QSize size_;
    mutable Engine engine_;
};

// The texts the chart paints, through the same drawing code as the screen.
QVector<PaintedText> PaintedTexts(LineChart& chart)
{
    TextRecorder recorder(chart.size());
    QPainter painter(&recorder);
    chart.render(&painter);
    painter.end();
    return recorder.texts();
}

bool Unreadable(const QString& text)
{
    return text.contains(QLatin1String("nan"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("inf"), Qt::CaseInsensitive);
}

// A painted number read back: the legend's and labels' forms, in the
// user's separators.
long double ReadBack(QString text)
{
    const ChartSeparators separators = chart_test::SystemSeparators();
    text.remove(separators.group);
    text.replace(separators.decimal, QStringLiteral("."));
    const QByteArray digits = text.toLatin1();
    char* end = nullptr;
    const long double v = std::strtold(digits.constData(), &end);
    return end == digits.constData() + digits.size() && !digits.isEmpty() ? v : NAN;
}

// The text reads value: to the three decimals of the grouped form, or the
// fifteen significant digits of the exponent form.
bool Reads(const QString& text, long double value)
{
    const long double back = ReadBack(text);
    const long double tolerance = text.contains(u'E') ? std::fabs(value) * 1e-14L : 0.0005L;
    return std::fabs(back - value) <= tolerance;
}

// What the chart paints, as its reader sees it: every text whole inside the
// chart, off the plot and off every other text; the legend's rows, each
// once and inside the legend's box, reading the first values.
void CheckPaintedTexts(LineChart& chart, const Points& points)
{
    const QVector<PaintedText> painted = PaintedTexts(chart);
    const QRectF whole(QPointF(0, 0), chart.size());
    const QRect plot = chart.plotRect();
    // The plot with its axis lines, through which no text may run.
    const QRectF lines = QRectF(plot.adjusted(-1, 0, 0, 1)).adjusted(0.5, 0.5, -0.5, -0.5);
    for (qsizetype i = 0; i < painted.size(); ++i) {
        const PaintedText& t = painted[i];
        const QString what = QStringLiteral("'%1' at %2,%3 %4x%5")
                                 .arg(t.text)
                                 .arg(t.line.x())
                                 .arg(t.line.y())
                                 .arg(t.line.width())
                                 .arg(t.line.height());
        QVERIFY2(!Unreadable(t.text), qPrintable(what));
        QVERIFY2(whole.contains(t.line), qPrintable(what));
        QVERIFY2(!t.digits.intersects(lines), qPrintable(what));
        for (qsizetype j = 0; j < i; ++j) {
            const QRectF overlap = t.digits.intersected(painted[j].digits);
            // A fraction of a pixel where glyph advances round.
            QVERIFY2(overlap.width() < 1 || overlap.height() < 1,
                     qPrintable(what + QStringLiteral(" over '%1'").arg(painted[j].text)));
        }
    }
    const QStringList rows = chart.legendRows();
    QVERIFY(!rows.isEmpty());
    const QRectF legend = QRectF(chart.legendRect()).adjusted(1, 1, -1, -1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows[i];
        QVERIFY2(Reads(row, points[std::size_t(i)].y), qPrintable(row));
        const auto found = std::count_if(painted.begin(), painted.end(), [&](const PaintedText& t) {
            return t.text == row && legend.contains(t.digits);
        });
        QVERIFY2(found >= 1, qPrintable(row));
    }
}

// A time series as a calculation emits it, up to its first failure.
Points TimeSeries(int n, double a, double b, double R)
{
    Points points;
    try {
        model::ComputeTimeSeries(n, a, b, R, [&](model::Point p) { points.push_back(p); });
    } catch (const model::ModelError&) { }
    return points;
}

Points BSweep(double a, double R)
{
    Points points;
    try {
        model::ComputeBSweep(a, R, [&](model::Point p) { points.push_back(p); });
    } catch (const model::ModelError&) { }
    return points;
}

Points Pairs(std::initializer_list<model::Point> points)
{
    return Points(points);
}

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Denormal = std::numeric_limits<double>::denorm_min();

// What a reader needs of an axis: labels that say something.
void CheckAxis(const LineChart::Axis& axis, const char* which)
{
    QVERIFY2(!axis.labels.isEmpty(), which);
    for (const QString& label : axis.labels) {
        QVERIFY2(!label.isEmpty(), which);
        QVERIFY2(!Unreadable(label), qPrintable(QStringLiteral("%1 label %2").arg(which, label)));
        // A grouped number of three hundred digits is no label.
        QVERIFY2(label.size() <= 24, qPrintable(QStringLiteral("%1 label %2").arg(which, label)));
    }
}

}  // namespace

Q_DECLARE_METATYPE(Points)

class ExtremeChartsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void series_data();
    void series();
    void windowOverflowingCalculation_data();
    void windowOverflowingCalculation();
    void windowTextsWhole_data();
    void windowTextsWhole();
};

void ExtremeChartsTest::series_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<bool>("line");  // at least two points at distinct places

    // Doubling from 100 until a generation no longer fits: the last value
    // lies near 9E307 and the sum of all of them exceeds the double range.
    const Points doubling = TimeSeries(1100, 0, 0.1, 2);
    QTest::newRow("a=0 R=2 n=1100 stops near the top of the range") << doubling << true;
    // Signs alternate, so the range spans both ends.
    QTest::newRow("a=0 R=-2 n=1100 alternates signs") << TimeSeries(1100, 0, 0.1, -2) << true;
    QTest::newRow("b sweep a=0 R=-1E300") << BSweep(0, -1e300) << true;
    // upper - lower is beyond a double.
    QTest::newRow("the whole double range") << Pairs({{1, -Max}, {2, Max}}) << true;
    // No calculation gives these (both series start at 100); the chart
    // still has to draw them.
    QTest::newRow("denormal values") << Pairs({{1, Denormal}, {2, 1e-310}, {3, DBL_MIN}}) << true;
    QTest::newRow("denormal x range") << Pairs({{0, 1}, {Denormal, 2}, {2 * Denormal, 3}}) << true;
    QTest::newRow("huge x range") << Pairs({{-Max, 1}, {Max, 2}}) << true;
    QTest::newRow("one point") << Pairs({{1, 100}}) << false;
    QTest::newRow("n = 1") << TimeSeries(1, 1, 0.1, 4) << false;
    QTest::newRow("all values equal") << TimeSeries(50, 1, 0, 2) << true;  // N' = R·N/2 = N
    QTest::newRow("zero population") << TimeSeries(20, 1, 0.1, 0) << true;
    QTest::newRow("tiny range around a large value")
        << Pairs({{1, 1e300}, {2, std::nextafter(1e300, Max)}}) << true;
}

void ExtremeChartsTest::series()
{
    QFETCH(Points, points);
    QFETCH(bool, line);
    QVERIFY(!points.empty());

    LineChart chart;
    chart_test::DressAsTimeChart(chart);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    for (const model::Point& p : points)
        chart.append(p.x, p.y);
    QCOMPARE(chart.count(), static_cast<qsizetype>(points.size()));

    // Drawn, twice over (the second repaint starts from the first's state).
    QCoreApplication::processEvents();
    const QImage shown = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    chart.update();
    QCoreApplication::processEvents();
    QCOMPARE(chart.grab().toImage().convertToFormat(QImage::Format_RGB32), shown);
    if (line)
        QVERIFY(RedPixels(shown) > 0);

    CheckAxis(chart.bottomAxis(), "bottom");
    CheckAxis(chart.leftAxis(), "left");
    const QRect plot = chart.plotRect();
    QVERIFY(plot.isValid());
    QVERIFY(QRect(QPoint(0, 0), chart.size()).contains(plot));

    // The legend lists the first values, within the chart.
    QVERIFY(QRect(QPoint(0, 0), chart.size()).contains(chart.legendRect()));
    CheckPaintedTexts(chart, points);
    const QVector<PaintedText> painted = PaintedTexts(chart);
    QVERIFY(std::any_of(painted.begin(), painted.end(), [](const PaintedText& t) {
        return t.text == QStringLiteral("Численность от времени");
    }));
}

// Calculations that overflow, through the window: the first error ends the
// calculation, both charts draw what they have, nothing reads NaN.
void ExtremeChartsTest::windowOverflowingCalculation_data()
{
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("R");
    QTest::addColumn<int>("timePoints");
    QTest::addColumn<int>("sweepPoints");
    QTest::addColumn<QStringList>("reports");

    // 100·2^(t−1) fits up to t = 1018; the generation after it overflows.
    QTest::newRow("a=0 R=2 n=1100") << "1100"
                                    << "0"
                                    << "2" << 1018 << 0 << QStringList {"Floating point overflow."};
    QTest::newRow("a=0 R=-2 n=1100")
        << "1100"
        << "0"
        << "-2" << 1018 << 0 << QStringList {"Floating point overflow."};
    QTest::newRow("n=1") << "1"
                         << "1"
                         << "4" << 1 << 10 << QStringList();
}

void ExtremeChartsTest::windowOverflowingCalculation()
{
    QFETCH(QString, n);
    QFETCH(QString, a);
    QFETCH(QString, R);
    QFETCH(int, timePoints);
    QFETCH(int, sweepPoints);
    QFETCH(QStringList, reports);

    QStringList seen;
    window::error_box::SetReporter([&](QWidget*, const QString& text) { seen << text; });
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto field
        = [&](const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    field("Edit1")->setText(n);
    field("Edit2")->setText(QStringLiteral("1"));
    field("Edit8")->setText(a);
    field("Edit9")->setText(R);
    window::error_box::Guard(&form, [&] { form.Button1Click(); });
    window::error_box::SetReporter({});
    QCOMPARE(seen, reports);

    auto* chart1 = form.findChild<LineChart*>(QStringLiteral("Chart1"));
    auto* chart2 = form.findChild<LineChart*>(QStringLiteral("Chart2"));
    QCOMPARE(chart1->count(), timePoints);
    QCOMPARE(chart2->count(), sweepPoints);
    QCoreApplication::processEvents();
    const QImage window = form.grab().toImage();
    QVERIFY(!window.isNull());
    for (LineChart* chart : {chart1, chart2}) {
        CheckAxis(chart->bottomAxis(), "bottom");
        CheckAxis(chart->leftAxis(), "left");
        for (const PaintedText& t : PaintedTexts(*chart))
            QVERIFY2(!Unreadable(t.text), qPrintable(t.text));
    }
}

// The window's own charts after «Расчитать»: at R = 40 the legend's rows
// are eleven-digit values and the left labels sixteen-digit ones, at R = 100
// fourteen and twenty; each text must be painted whole and read its value.
void ExtremeChartsTest::windowTextsWhole_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("R");
    QTest::newRow("starting values") << 100 << 1.0 << 4.0;
    QTest::newRow("R = 25") << 100 << 1.0 << 25.0;
    QTest::newRow("R = 40") << 100 << 1.0 << 40.0;
    QTest::newRow("R = 100") << 100 << 1.0 << 100.0;
    QTest::newRow("a = 0, R = 10, n = 20") << 20 << 0.0 << 10.0;
}

void ExtremeChartsTest::windowTextsWhole()
{
    QFETCH(int, n);
    QFETCH(double, a);
    QFETCH(double, R);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto field
        = [&](const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    const ChartSeparators separators = chart_test::SystemSeparators();
    field("Edit1")->setText(QString::number(n));
    field("Edit8")->setText(QString::number(a).replace(u'.', separators.decimal));
    field("Edit9")->setText(QString::number(R).replace(u'.', separators.decimal));
    form.Button1Click();
    QCoreApplication::processEvents();
    const double b = 0.1;  // the starting text of Edit2
    const Points series[] = {TimeSeries(n, a, b, R), BSweep(a, R)};
    const char* names[] = {"Chart1", "Chart2"};
    for (int k = 0; k < 2; ++k) {
        auto* chart = form.findChild<LineChart*>(QString::fromLatin1(names[k]));
        QCOMPARE(chart->count(), qsizetype(series[k].size()));
        CheckPaintedTexts(*chart, series[k]);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(ExtremeChartsTest)
#include "extreme_charts_test.moc"
