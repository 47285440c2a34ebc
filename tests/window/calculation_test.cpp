// SPDX-License-Identifier: GPL-3.0-or-later
// Long calculations as a user meets them: "Расчитать" with more generations
// than a click computes goes on while the window answers, shows its
// progress in the window, can be cancelled, and ends like a short one.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "chart/line_chart.h"
#include "form_test.h"
#include "model/recurrence.h"
#include "model/series.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/error_box.h"

using chart::LineChart;
using window::SetUpApplication;

namespace {

constexpr std::int32_t Longest = std::numeric_limits<std::int32_t>::max();
constexpr int Wait = 120000;  // ms; a loaded machine may be slow, not wrong
// A chaotic series: it never repeats, so a long one takes its time.
const QStringList Chaotic {"2147483647", "10,5", "1", "20"};

double Population(int generations, double a, double b, double R)
{
    double N = model::InitialPopulation;
    for (int i = 0; i < generations; ++i)
        N = model::NextPopulation(N, a, b, R);
    return N;
}

// b, a and R of a calculation's texts (n, b, a, R as typed, with the comma).
struct Parameters
{
    double b, a, R;
};
Parameters Read(const QStringList& texts)
{
    const QLocale russian(QLocale::Russian);
    return {russian.toDouble(texts[1]), russian.toDouble(texts[2]), russian.toDouble(texts[3])};
}

// Counts a widget's paints.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

std::vector<double> Sweep(double a, double R)
{
    std::vector<double> ys;
    model::ComputeBSweep(a, R, [&](model::Point p) { ys.push_back(p.y); });
    return ys;
}

}  // namespace

class CalculationTest : public FormTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endsLikeAShortOne_data();
    void endsLikeAShortOne();
    void periodicSeriesEndAtOnce_data();
    void periodicSeriesEndAtOnce();
    void progressAfterADelayAndTheWindowStaysUsable();
    void cancel_data();
    void cancel();
    void newClickReplacesARunningOne();
    void closingStopsTheCalculation();
    void bChartUsesTheParametersReadAtTheClick();
    void endWaitsForATicksBox();
    void eitherRoadEndsLikeOnePlainComputation_data();
    void eitherRoadEndsLikeOnePlainComputation();

private:
    QWidget* strip() const { return child<QWidget>(QStringLiteral("Progress")); }
    void calculate(const QStringList& texts)
    {
        setFieldTexts(CalculationFields, texts);
        click("Button1");
    }
};

void CalculationTest::initTestCase()
{
    SetUpApplication();
    if (QLocale::system().decimalPoint() != u",")
        QSKIP("the rows are written with a comma");
}

void CalculationTest::init()
{
    openForm();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void CalculationTest::cleanup()
{
    closeForm();
}

void CalculationTest::endsLikeAShortOne_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::newRow("completes") << QStringList {"3000000", "10,5", "1", "20"} << QString();
    // a = 0: each generation multiplies by R = 1.00005; about 14 million
    // generations reach the top of a double.
    QTest::newRow("fails at a late generation")
        << QStringList {"2147483647", "0,1", "0", "1,00005"} << "Floating point overflow.";
}

void CalculationTest::endsLikeAShortOne()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    form->setClickBudget({});
    calculate(texts);
    QVERIFY(form->isCalculating());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(reports, message.isEmpty() ? QStringList() : QStringList {message});

    // The points a click would have appended: each generation in turn, up
    // to n or to the one that fails.
    const std::int32_t n = texts[0].toInt();
    const auto [b, a, R] = Read(texts);
    LineChart* time = chart("Chart1");
    double N = 100, lowest = N, highest = N, last = N;
    std::int64_t points = 0;
    try {
        for (std::int64_t t = 1; t <= n; ++t) {
            last = N;
            ++points;
            lowest = std::min(lowest, N);
            highest = std::max(highest, N);
            if (t == 2 || t == 1000001)
                QCOMPARE(time->yValue(t - 1), N);
            N = model::NextPopulation(N, a, b, R);
        }
    } catch (const model::ModelError&) { }
    QCOMPARE(time->count(), qsizetype(points));
    QCOMPARE(time->xValue(points - 1), double(points));
    QCOMPARE(time->yValue(points - 1), last);
    QCOMPARE(time->leftAxis().lower, lowest);
    QCOMPARE(time->leftAxis().upper, highest);
    QCOMPARE(chart("Chart2")->count(), message.isEmpty() ? 10 : 0);
    QVERIFY(!strip()->isVisible());
}

void CalculationTest::periodicSeriesEndAtOnce_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("tail");  // generations before the cycle, at most
    QTest::newRow("starting values") << QStringList {"2147483647", "0,1", "1", "4"} << 600;
    QTest::newRow("b = 1") << QStringList {"2147483647", "1", "1", "4"} << 30;
    QTest::newRow("period 12") << QStringList {"2147483647", "4", "0,001", "10"} << 2000;
}

// The series repeats itself within a few hundred generations: all n points
// are charted without computing them, and no progress is ever shown.
void CalculationTest::periodicSeriesEndAtOnce()
{
    QFETCH(QStringList, texts);
    QFETCH(int, tail);
    struct ShowCounter : QObject
    {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            shown += event->type() == QEvent::Show;
            return false;
        }
    } shows;
    strip()->installEventFilter(&shows);
    calculate(texts);
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(shows.shown, 0);
    QCOMPARE(reports, QStringList());

    const auto [b, a, R] = Read(texts);
    std::vector<double> ys;
    model::ComputeTimeSeries(tail + 2000, a, b, R, [&](model::Point p) { ys.push_back(p.y); });
    LineChart* time = chart("Chart1");
    QCOMPARE(time->count(), qsizetype(Longest));
    QCOMPARE(time->xValue(Longest - 1), double(Longest));
    for (int t : {1, tail, tail + 1999})
        QCOMPARE(time->yValue(t - 1), ys[std::size_t(t - 1)]);
    // Far out, the cycle's value: the same as 2^31 - 1 minus a multiple of
    // every period up to 12 (27720) generations before it.
    const double last = time->yValue(Longest - 1);
    QCOMPARE(last, time->yValue(Longest - 1 - 27720 * 1000));
    QCOMPARE(time->leftAxis().lower, *std::min_element(ys.begin(), ys.end()));
    QCOMPARE(time->leftAxis().upper, *std::max_element(ys.begin(), ys.end()));
    QCOMPARE(chart("Chart2")->count(), 10);
}

void CalculationTest::progressAfterADelayAndTheWindowStaysUsable()
{
    calculate(Chaotic);
    // Not at once: a calculation that ends soon never shows it.
    QTest::qWait(100);
    QVERIFY(!strip()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(strip()->isVisible(), 5000);
    QVERIFY(form->isCalculating());
    const auto* label = child<QLabel>(QStringLiteral("ProgressLabel"));
    const auto* bar = child<QProgressBar>(QStringLiteral("ProgressBar"));
    QCOMPARE(button("ProgressCancel")->text(), QStringLiteral("Отмена"));
    QCOMPARE(bar->maximum(), Longest);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, Wait);
    QVERIFY(label->text().endsWith(QStringLiteral(" из ") + QLocale::system().toString(Longest)));
    // The user switches the regional settings meanwhile: the counts are
    // grouped the new way from the next one shown.
    const QLocale other = QLocale::system().groupSeparator() == u","
        ? QLocale(QLocale::Russian, QLocale::Russia)
        : QLocale(QLocale::English, QLocale::UnitedStates);
    form->setLocaleSource([other] { return other; });
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(form.get(), &change);
    QTRY_VERIFY_WITH_TIMEOUT(
        label->text().endsWith(QStringLiteral(" из ") + other.toString(Longest)), Wait);
    // And back, for the starting texts below.
    form->setLocaleSource({});
    QCoreApplication::sendEvent(form.get(), &change);

    // The animated view works meanwhile: start, a tick, reset.
    click("Button2");
    QVERIFY(timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Пауза"));
    tick();
    QCOMPARE(edit("Edit3")->text(), QStringLiteral("1"));
    click("Button3");
    QVERIFY(!timer()->isActive());
    QCOMPARE(edit("Edit3")->text(), QStringLiteral("0"));
    QVERIFY(form->isCalculating());

    // The chart shows the progress as it goes: its points, painted again
    // and again while the run goes on.
    const qsizetype shown = chart("Chart1")->count();
    QTRY_VERIFY_WITH_TIMEOUT(chart("Chart1")->count() > shown, Wait);
    const PaintCount painted(chart("Chart1"));
    QTRY_VERIFY_WITH_TIMEOUT(painted.paints >= 3, Wait);
    QVERIFY(form->isCalculating());
    QCOMPARE(reports, QStringList());
}

void CalculationTest::cancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("typing");  // a field the user is in meanwhile
    QTest::newRow("«Отмена»") << false << QString();
    QTest::newRow("Escape") << true << QString();
    QTest::newRow("Escape in a field") << true << "Edit3";
}

void CalculationTest::cancel()
{
    QFETCH(bool, escape);
    QFETCH(QString, typing);
    // The focus is on Button1 when it is pressed from the keyboard.
    button("Button1")->setFocus();
    calculate(Chaotic);
    QTRY_VERIFY_WITH_TIMEOUT(strip()->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(chart("Chart1")->count() > 0, Wait);
    if (!typing.isEmpty())
        edit(typing)->setFocus();
    if (escape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        click("ProgressCancel");
    // The strip goes at once and stays hidden while the last points come.
    QVERIFY(!strip()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QVERIFY(!strip()->isVisible());

    // The points so far stay, no b chart, no box, and the focus is back.
    QCOMPARE(reports, QStringList());
    const qsizetype kept = chart("Chart1")->count();
    QVERIFY(kept > 0 && kept < Longest);
    QCOMPARE(chart("Chart1")->yValue(0), 100.0);
    QCOMPARE(chart("Chart2")->count(), 0);
    QCOMPARE(QApplication::focusWidget(),
             typing.isEmpty() ? static_cast<QWidget*>(button("Button1")) : edit(typing));
    QTest::qWait(50);
    QCOMPARE(chart("Chart1")->count(), kept);
}

void CalculationTest::newClickReplacesARunningOne()
{
    const struct
    {
        const char* when;
        bool progressShown;
    } rows[] = {{"before the progress shows", false}, {"once points are shown", true}};
    for (const auto& row : rows) {
        calculate(Chaotic);
        QVERIFY(form->isCalculating());
        if (row.progressShown) {
            QTRY_VERIFY_WITH_TIMEOUT(strip()->isVisible(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(chart("Chart1")->count() > 0, Wait);
        }
        // The first gives way, quietly: none of its points, nor its end.
        calculate({"100", "0,1", "1", "4"});
        QVERIFY2(!form->isCalculating(), row.when);
        QVERIFY(!strip()->isVisible());
        QTest::qWait(250);
        QCOMPARE(reports, QStringList());
        QCOMPARE(chart("Chart1")->count(), 100);
        QCOMPARE(chart("Chart1")->yValue(99), Population(99, 1, 0.1, 4));
        QCOMPARE(chart("Chart2")->count(), 10);
    }
}

void CalculationTest::closingStopsTheCalculation()
{
    calculate(Chaotic);
    QTRY_VERIFY_WITH_TIMEOUT(chart("Chart1")->count() > 0, Wait);
    // The title bar's X, WM_DELETE_WINDOW and Alt+F4 all come as a close.
    QVERIFY(form->close());
    QVERIFY(!form->isCalculating());
    form.reset();
    QTest::qWait(20);
    QCOMPARE(reports, QStringList());
}

void CalculationTest::bChartUsesTheParametersReadAtTheClick()
{
    form->setClickBudget({});
    calculate({"3000000", "10,5", "1", "20"});
    QVERIFY(form->isCalculating());
    setFieldTexts({"Edit8", "Edit9"}, {"2", "3"});
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(reports, QStringList());
    const std::vector<double> want = Sweep(1, 20);
    QVERIFY(want != Sweep(2, 3));
    QCOMPARE(chart("Chart2")->count(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(chart("Chart2")->yValue(i), want[std::size_t(i)]);
}

// A calculation that fails while a tick's box is open: its own box comes
// after the first has closed, never on top of it.
void CalculationTest::endWaitsForATicksBox()
{
    int open = 0, most = 0;
    window::error_box::SetReporter([&](QWidget*, const QString& text) {
        most = std::max(most, ++open);
        reports << text;
        // The box's own loop runs meanwhile, long enough for the worker
        // to fail and its end to arrive.
        if (reports.size() == 1)
            QTest::qWait(300);
        --open;
    });
    // a = 0, R = 2: overflow after about a thousand generations, in the
    // worker.
    form->setClickBudget({});
    calculate({"2147483647", "0,1", "0", "2"});
    edit("Edit4")->setText(QStringLiteral("x"));
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(most, 1);
    QCOMPARE(reports, QStringList({FloatMessage("x"), "Floating point overflow."}));
    QVERIFY(chart("Chart1")->count() > 1000);
    QCOMPARE(chart("Chart2")->count(), 0);
}

void CalculationTest::eitherRoadEndsLikeOnePlainComputation_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("budgetMs");  // -1: no limit
    const struct
    {
        const char* name;
        QStringList texts;
        QString message;
    } rows[] = {
        {"never repeats", {"1000000", "10,5", "1", "20"}, {}},
        {"never repeats, one more", {"1000001", "10,5", "1", "20"}, {}},
        // The fixed point after about 500 generations; period 12 after
        // about 2000.
        {"periodic", {"1000000", "0,1", "1", "4"}, {}},
        {"period 12, one more", {"1000001", "4", "0,001", "10"}, {}},
        // a = 0, R = 2: overflow after about a thousand generations.
        {"fails", {"1000000", "0,1", "0", "2"}, "Floating point overflow."},
        {"fails, one more", {"1000001", "0,1", "0", "2"}, "Floating point overflow."},
    };
    for (const auto& row : rows) {
        for (const qint64 budget : {0LL, qint64(TForm1::ClickBudget.count()), -1LL}) {
            QTest::addRow("%s, budget %lld ms", row.name, budget)
                << row.texts << row.message << budget;
        }
    }
}

// Whichever road the series takes, the click's alone, the worker's alone or
// the click's and then the worker's, the charts end as one plain
// computation of every point leaves them.
void CalculationTest::eitherRoadEndsLikeOnePlainComputation()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(qint64, budgetMs);
    form->setClickBudget(budgetMs < 0 ? std::chrono::steady_clock::duration::max()
                                      : std::chrono::milliseconds(budgetMs));
    calculate(texts);
    if (budgetMs < 0)
        QVERIFY(!form->isCalculating());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(reports, message.isEmpty() ? QStringList() : QStringList {message});

    const std::int32_t n = texts[0].toInt();
    const auto [b, a, R] = Read(texts);
    LineChart* time = chart("Chart1");
    LineChart plain;
    plain.setFont(time->font());
    plain.setSeparators(time->separators());
    plain.setTitle(time->title());
    plain.setBottomAxisTitle(time->bottomAxisTitle());
    plain.setLeftAxisTitle(time->leftAxisTitle());
    plain.resize(time->size());
    try {
        model::ComputeTimeSeries(n, a, b, R, [&](model::Point p) { plain.append(p.x, p.y); });
    } catch (const model::ModelError&) { }
    QCOMPARE(time->count(), plain.count());
    for (qsizetype i = 0; i < plain.count(); i += 997)
        QCOMPARE(time->yValue(i), plain.yValue(i));
    QCOMPARE(time->yValue(time->count() - 1), plain.yValue(plain.count() - 1));
    QCOMPARE(time->legendRows(), plain.legendRows());
    for (const auto& [got, want] : {std::pair(time->leftAxis(), plain.leftAxis()),
                                    std::pair(time->bottomAxis(), plain.bottomAxis())}) {
        QCOMPARE(got.lower, want.lower);
        QCOMPARE(got.upper, want.upper);
        QCOMPARE(got.labels, want.labels);
    }
    const std::vector<double> sweep = message.isEmpty() ? Sweep(a, R) : std::vector<double>();
    QCOMPARE(chart("Chart2")->count(), qsizetype(sweep.size()));
    for (std::size_t i = 0; i < sweep.size(); ++i)
        QCOMPARE(chart("Chart2")->yValue(qsizetype(i)), sweep[i]);
    QVERIFY(!strip()->isVisible());
}

QTEST_MAIN(CalculationTest)
#include "calculation_test.moc"
