// SPDX-License-Identifier: GPL-3.0-or-later
// The charts with the extreme series a calculation can produce: values near
// the ends of the double range, signs that alternate, denormals, a single
// point, equal values. Each must draw in bounded time with readable axes and
// legend, and no text it paints may read "nan" or "inf".
#include <QApplication>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTest>

#include <qcustomplot.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Unit1.h"
#include "application_setup.h"
#include "error_box.h"
#include "line_chart.h"
#include "series.h"

namespace {

using Points = std::vector<model::Point>;

// Every text a painter draws on it, and nothing else.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : size_(size)
    { }
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return engine_.texts; }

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
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize size_;
    mutable Engine engine_;
};

// The texts the chart paints, through the same drawing code as the screen.
QStringList PaintedTexts(LineChart& chart)
{
    auto* plot = chart.findChild<QCustomPlot*>();
    if (!plot)
        qFatal("the chart has no plot");
    TextRecorder recorder(plot->size());
    QCPPainter painter(&recorder);
    plot->toPainter(&painter, plot->width(), plot->height());
    painter.end();
    return recorder.texts();
}

bool Unreadable(const QString& text)
{
    return text.contains(QLatin1String("nan"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("inf"), Qt::CaseInsensitive);
}

int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    return red;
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
    chart.setTitle(QStringLiteral("Численность от времени"));
    chart.setBottomAxisTitle(QStringLiteral("Время"));
    chart.setLeftAxisTitle(QStringLiteral("Численность"));
    chart.resize(297, 185);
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
    const QStringList rows = chart.legendRows();
    QVERIFY(!rows.isEmpty());
    QVERIFY(QRect(QPoint(0, 0), chart.size()).contains(chart.legendRect()));
    for (const QString& row : rows)
        QVERIFY2(!row.isEmpty() && !Unreadable(row), qPrintable(row));

    // Whatever it paints: titles, labels, legend.
    const QStringList painted = PaintedTexts(chart);
    QVERIFY(painted.contains(QStringLiteral("Численность от времени")));
    for (const QString& row : rows)
        QVERIFY2(painted.contains(row), qPrintable(row));
    for (const QString& text : painted)
        QVERIFY2(!Unreadable(text), qPrintable(text));
}

// The calculations of the issue through the window: the first error ends the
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
    ErrorBox::SetReporter([&](QWidget*, const QString& text) { seen << text; });
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto field
        = [&](const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    field("Edit1")->setText(n);
    field("Edit2")->setText(QStringLiteral("1"));
    field("Edit8")->setText(a);
    field("Edit9")->setText(R);
    ErrorBox::Guard(&form, [&] { form.Button1Click(); });
    ErrorBox::SetReporter({});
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
        for (const QString& text : PaintedTexts(*chart))
            QVERIFY2(!Unreadable(text), qPrintable(text));
    }
}

QTEST_MAIN(ExtremeChartsTest)
#include "extreme_charts_test.moc"
