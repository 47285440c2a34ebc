// SPDX-License-Identifier: GPL-3.0-or-later
// Long calculations as a user meets them: "Расчитать" with more generations
// than a click computes goes on while the window answers, shows its
// progress, can be cancelled, and ends like a short one.
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "Unit1.h"
#include "application_setup.h"
#include "error_box.h"
#include "form_test.h"
#include "line_chart.h"
#include "recurrence.h"

namespace {

constexpr std::int32_t Longest = std::numeric_limits<std::int32_t>::max();
constexpr int Wait = 120000;  // ms; a loaded machine may be slow, not wrong

}  // namespace

class CalculationTest : public FormTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }
    void init();
    void cleanup();

    void endsLikeAShortOne_data();
    void endsLikeAShortOne();
    void showsProgressAndCancels();
    void newClickReplacesARunningOne();
    void closingDuringACalculation();

private:
    QProgressDialog* progress() const { return form->findChild<QProgressDialog*>(); }
    void calculate(const QStringList& texts)  // Edit1, Edit2, Edit8, Edit9
    {
        setFieldTexts({"Edit1", "Edit2", "Edit8", "Edit9"}, texts);
        button(QStringLiteral("Button1"))->click();
    }
};

void CalculationTest::init()
{
    openForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void CalculationTest::cleanup()
{
    closeForm();
}

void CalculationTest::endsLikeAShortOne_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    // b = 1 takes the quick integral path of the power.
    QTest::newRow("completes") << QStringList {"3000000", "1", "1", "4"} << QString();
    // a = 0: each generation multiplies by R = 1.00005; about 14 million
    // generations reach the top of a double.
    QTest::newRow("fails at a late generation")
        << QStringList {"2147483647", "0,1", "0", "1,00005"} << "Floating point overflow.";
}

void CalculationTest::endsLikeAShortOne()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    if (QLocale::system().decimalPoint() != u",")
        QSKIP("the rows are written with a comma");
    calculate(texts);
    QVERIFY(form->isCalculating());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(reports, message.isEmpty() ? QStringList() : QStringList {message});

    // The points a click would have appended: each generation in turn, up
    // to n or to the one that fails.
    const std::int32_t n = texts[0].toInt();
    const double b = texts[1] == u"1" ? 1.0 : 0.1;
    const double a = texts[2].toDouble();
    const double R = QLocale(QLocale::Russian).toDouble(texts[3]);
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
    QVERIFY(!progress());
}

void CalculationTest::showsProgressAndCancels()
{
    calculate({"2147483647", "0,1", "1", "4"});
    // Shown once the calculation has run for a while, in Russian.
    QTRY_VERIFY_WITH_TIMEOUT(progress() && progress()->isVisible(), 5000);
    QProgressDialog* dialog = progress();
    QVERIFY(dialog->labelText().contains(u"из"));
    QCOMPARE(dialog->maximum(), Longest);
    QPushButton* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));

    // Ticks go on meanwhile.
    QVERIFY(
        QMetaObject::invokeMethod(form->findChild<QTimer*>(QStringLiteral("Timer1")), "timeout"));
    QCOMPARE(edit("Edit3")->text(), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->value() > 0, Wait);

    // Cancelled: the points so far stay, no b chart, no box; the dialog
    // stays hidden while the last points come in.
    struct ShowCounter : QObject
    {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            shown += event->type() == QEvent::Show;
            return false;
        }
    } shows;
    dialog->installEventFilter(&shows);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->isCalculating(), Wait);
    QCOMPARE(shows.shown, 0);
    QCOMPARE(reports, QStringList());
    const qsizetype kept = chart("Chart1")->count();
    QVERIFY(kept > 0 && kept < Longest);
    QCOMPARE(chart("Chart1")->yValue(0), 100.0);
    QCOMPARE(chart("Chart2")->count(), 0);
    QVERIFY(!progress());
    // Nothing more arrives.
    QTest::qWait(50);
    QCOMPARE(chart("Chart1")->count(), kept);
}

void CalculationTest::newClickReplacesARunningOne()
{
    calculate({"2147483647", "0,1", "1", "4"});
    QVERIFY(form->isCalculating());
    // Clicked again before the progress shows: the first gives way, quietly.
    calculate({"100", "0,1", "1", "4"});
    QVERIFY(!form->isCalculating());
    QTest::qWait(50);
    QCOMPARE(reports, QStringList());
    QCOMPARE(chart("Chart1")->count(), 100);
    QCOMPARE(chart("Chart2")->count(), 10);
    QVERIFY(!progress());
}

void CalculationTest::closingDuringACalculation()
{
    calculate({"2147483647", "0,1", "1", "4"});
    QTRY_VERIFY_WITH_TIMEOUT(chart("Chart1")->count() > 0, Wait);
    form->close();
    form.reset();  // stops the worker before the charts go
    QTest::qWait(20);
    QCOMPARE(reports, QStringList());
}

QTEST_MAIN(CalculationTest)
#include "calculation_test.moc"
