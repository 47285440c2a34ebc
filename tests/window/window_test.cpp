// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: its layout, the four commands and the
// error box, driven through the widgets on Qt's offscreen platform.
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "chart/line_chart.h"
#include "chart/line_chart_format.h"
#include "form_test.h"
#include "model/animation.h"
#include "tests/support/chart_test_support.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/drawing_area.h"
#include "window/error_box.h"

using chart::ChartNumberForm;
using chart::ChartSeparators;
using chart::FormatChartNumber;
using chart::LineChart;
using window::ApplicationTitle;
using window::DrawingArea;
using window::SetUpApplication;

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// The circles of one tick, painted the plain way: a black ring around a
// white centre in the 3 × 3 box at each place, cut at the border, later
// circles over earlier ones.
QImage ReferencePicture(model::DotRandom& rng, long long count)
{
    QImage picture(329, 217, QImage::Format_RGB32);
    picture.fill(White);
    for (long long i = 0; i < count; ++i) {
        const int x = static_cast<int>(rng(329));
        const int y = static_cast<int>(rng(217));
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                if (x + dx < 329 && y + dy < 217)
                    picture.setPixel(x + dx, y + dy, dx == 1 && dy == 1 ? White : Black);
    }
    return picture;
}

QImage WhitePicture()
{
    QImage picture(329, 217, QImage::Format_RGB32);
    picture.fill(White);
    return picture;
}

// One generation at extended precision with the C library's powl, an
// independent route to the values the charts must hold.
double Generation(double N, double a, long double b, double R)
{
    const long double n = N;
    return static_cast<double>(R * n / (1.0L + std::pow(a * n, b)));
}

bool Near(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-13 * std::abs(expected);
}

QChar SystemSeparator()
{
    return QLocale::system().decimalPoint().front();
}

}  // namespace

class WindowTest : public FormTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void chartTexts_data();
    void chartTexts();
    void window();
    void scrollBarsWhenContentDoesNotFit();
    void tabOrderFromInitialFocus();
    void mouseFocusSelectsWholeText();
    void editsHaveNoLengthLimit();
    void enterPressesTheFocusedButton();
    void startState();
    void separatorsFollowALocaleChange();

    void calculateFromStartingTexts();
    void calculateFailures_data();
    void calculateFailures();
    void zoomingInAsFarAsItGoes();

    void firstTickFromStartingTexts();
    void ticksContinueTheRandomSequence();
    void tickRewritesOnlyChangedFields();
    void tickFailures_data();
    void tickFailures();
    void ticksWaitWhileABoxIsOpen();
    void failingTicksNeverStackBoxes();

    void startAndPause();
    void reset_data();
    void reset();
    void refusedTimer();

    void errorBox();
    void boxText_data();
    void boxText();
    void applicationTitle_data();
    void applicationTitle();

private:
    QImage shownPicture() const
    {
        return child<DrawingArea>(QStringLiteral("Image2"))
            ->grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

const QStringList StartingAnimationTexts {"0", "100", "1", "0,1", "4"};

void WindowTest::initTestCase()
{
    SetUpApplication();
}

void WindowTest::init()
{
    openForm();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void WindowTest::cleanup()
{
    closeForm();
}

// ---------------------------------------------------------------- layout --

void WindowTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buddy");

    const auto row = [](const char* name, const char* cls, const char* parent, QRect place,
                        const char* text, const char* buddy = "") {
        QTest::newRow(name) << QString(name) << QString(cls) << QString(parent) << place
                            << QString::fromUtf8(text) << QString(buddy);
    };
    // On the window, in client coordinates.
    row("Label1", "QLabel", "ClientArea", {16, 32, 33, 13}, "Время", "Edit1");
    row("Label2", "QLabel", "ClientArea", {32, 64, 6, 13}, "b", "Edit2");
    row("Label8", "QLabel", "ClientArea", {32, 96, 6, 13}, "a", "Edit8");
    row("Label9", "QLabel", "ClientArea", {32, 136, 8, 13}, "R", "Edit9");
    row("Chart1", "chart::LineChart", "ClientArea", {152, 24, 297, 185}, "Численность от времени");
    row("Chart2", "chart::LineChart", "ClientArea", {472, 24, 297, 185}, "Численность от b");
    row("Edit1", "QLineEdit", "ClientArea", {64, 32, 49, 21}, "100");
    row("Button1", "QPushButton", "ClientArea", {16, 208, 75, 25}, "Расчитать");
    row("Edit2", "QLineEdit", "ClientArea", {64, 64, 49, 21}, "0,1");
    row("GroupBox1", "QGroupBox", "ClientArea", {24, 264, 529, 281}, "Динамическое отображение");
    row("Edit8", "QLineEdit", "ClientArea", {64, 96, 49, 21}, "1");
    row("Edit9", "QLineEdit", "ClientArea", {64, 128, 49, 21}, "4");
    // In the group box, relative to it.
    row("Label3", "QLabel", "GroupBox1", {24, 48, 33, 13}, "Время", "Edit3");
    row("Label4", "QLabel", "GroupBox1", {24, 72, 67, 13}, "Численность", "Edit4");
    row("Label5", "QLabel", "GroupBox1", {24, 144, 6, 13}, "a", "Edit5");
    row("Label6", "QLabel", "GroupBox1", {24, 168, 6, 13}, "b", "Edit6");
    row("Label7", "QLabel", "GroupBox1", {24, 192, 8, 13}, "R", "Edit7");
    row("Image2", "window::DrawingArea", "GroupBox1", {176, 40, 329, 217}, "");
    row("Edit3", "QLineEdit", "GroupBox1", {96, 48, 41, 21}, "0");
    row("Edit4", "QLineEdit", "GroupBox1", {96, 72, 41, 21}, "100");
    row("Edit5", "QLineEdit", "GroupBox1", {96, 144, 41, 21}, "1");
    row("Edit6", "QLineEdit", "GroupBox1", {96, 168, 41, 21}, "0,1");
    row("Edit7", "QLineEdit", "GroupBox1", {96, 192, 41, 21}, "4");
    row("Button2", "QPushButton", "GroupBox1", {24, 240, 65, 25}, "Запуск");
    row("Button3", "QPushButton", "GroupBox1", {96, 240, 65, 25}, "Сброс");
}

void WindowTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(QString, buddy);

    QWidget* widget = child<QWidget>(name);
    QVERIFY(widget->inherits(qPrintable(className)));
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), place);
    QVERIFY(widget->isVisible());

    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        // Assistive tools name a field by its label.
        QVERIFY(label->buddy());
        QCOMPARE(label->buddy()->objectName(), buddy);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(label->buddy());
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), text);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(field->text(), text);
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(push->text(), text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(group->title(), text);
    } else if (auto* lineChart = qobject_cast<LineChart*>(widget)) {
        QCOMPARE(lineChart->title(), text);
    }
}

void WindowTest::chartTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<QString>("left");
    QTest::newRow("Chart1") << "Chart1"
                            << "Время"
                            << "Численность";
    QTest::newRow("Chart2") << "Chart2"
                            << "Значение b"
                            << "Численность";
}

void WindowTest::chartTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, bottom);
    QFETCH(QString, left);
    // What the user sees: the window's chart paints as a chart given these
    // axis titles does, so a title set but not shown, or shown from another
    // property, fails.
    LineChart* shown = chart(name);
    LineChart expected;
    expected.setFont(shown->font());
    expected.setPalette(shown->palette());
    expected.setSeparators(shown->separators());
    expected.setTitle(shown->title());
    expected.setBottomAxisTitle(bottom);
    expected.setLeftAxisTitle(left);
    expected.resize(shown->size());
    QCOMPARE(shown->grab().toImage().convertToFormat(QImage::Format_RGB32),
             expected.grab().toImage().convertToFormat(QImage::Format_RGB32));
    // Not a tab stop.
    QCOMPARE(shown->focusPolicy(), Qt::NoFocus);
}

void WindowTest::window()
{
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Моделирование"));
    // The place and size include the frame.
    QCOMPARE(form->frameGeometry(), QRect(503, 61, 841, 660));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->windowState(), Qt::WindowNoState);

    // The layout's font, through a fallback that has Cyrillic.
    QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form->font().pointSize(), 8);
    const QFont shown = edit("Edit1")->font();
    QVERIFY2(QStringList({"Liberation Sans", "DejaVu Sans"}).contains(QFontInfo(shown).family()),
             qPrintable(QFontInfo(shown).family()));
    QVERIFY(QFontMetrics(shown).inFontUcs4(U'Ж'));

    // White between the controls, on the window and in the group box.
    const QImage client = child<QWidget>("ClientArea")->grab().toImage();
    QCOMPARE(client.pixel(300, 240), White);
    QCOMPARE(client.pixel(800, 400), White);
    QCOMPARE(client.pixel(24 + 300, 264 + 265), White);
}

void WindowTest::scrollBarsWhenContentDoesNotFit()
{
    auto* scroll = child<QScrollArea>("ScrollArea");
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());

    form->resize(400, 300);
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // Scrolled to the end, the right edge of Chart2 comes into view.
    QCOMPARE(scroll->horizontalScrollBar()->maximum() + scroll->viewport()->width(), 769);
    QCOMPARE(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(), 545);

    form->resize(841, 660);
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
}

void WindowTest::tabOrderFromInitialFocus()
{
    QCOMPARE(QApplication::focusWidget(), edit("Edit1"));
    QCOMPARE(edit("Edit1")->selectedText(), QStringLiteral("100"));

    const QStringList expected {"Button1", "Edit2",   "Edit3",   "Edit4", "Edit5", "Edit6",
                                "Edit7",   "Button2", "Button3", "Edit8", "Edit9", "Edit1"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        visited << focus->objectName();
        if (auto* field = qobject_cast<QLineEdit*>(focus))
            QCOMPARE(field->selectedText(), field->text());
    }
    QCOMPARE(visited, expected);
}

void WindowTest::mouseFocusSelectsWholeText()
{
    QLineEdit* field = edit("Edit4");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 10));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->selectedText(), QStringLiteral("100"));

    // Once focused, a click places the caret as usual.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 10));
    QCOMPARE(field->selectedText(), QString());

    // The hand shakes a little during the click that brings the focus.
    QLineEdit* other = edit("Edit6");
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(4, 10));
    QTest::mouseMove(other, QPoint(9, 11));
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(9, 11));
    QCOMPARE(QApplication::focusWidget(), other);
    QCOMPARE(other->selectedText(), QStringLiteral("0,1"));

    // Back from the context menu, a part the user selected stays selected.
    other->setSelection(0, 1);
    QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(other, &back);
    QCOMPARE(other->selectedText(), QStringLiteral("0"));
}

void WindowTest::editsHaveNoLengthLimit()
{
    const QString longText(100000, u'7');
    edit("Edit1")->setText(longText);
    QCOMPARE(edit("Edit1")->text(), longText);
}

void WindowTest::enterPressesTheFocusedButton()
{
    // As with any push button of the desktop: Tab to it, then Enter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("Button1"));
    QTest::keyClick(button("Button1"), Qt::Key_Return);
    QCOMPARE(chart("Chart1")->count(), 100);
    button("Button2")->setFocus();
    QTest::keyClick(button("Button2"), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(timer()->isActive());
}

void WindowTest::startState()
{
    QCOMPARE(chart("Chart1")->count(), 0);
    QCOMPARE(chart("Chart2")->count(), 0);
    QVERIFY(!timer()->isActive());
    QCOMPARE(timer()->interval(), 1000);
    QVERIFY(!timer()->isSingleShot());
    QCOMPARE(timer()->timerType(), Qt::PreciseTimer);  // a coarse one drifts by ~5 %
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));
    QCOMPARE(shownPicture(), WhitePicture());
    // The separator of the locale the environment names (ctest sets LC_ALL),
    // found by name rather than through the system locale the window reads.
    QString name = qEnvironmentVariable("LC_ALL");
    for (const char* variable : {"LC_NUMERIC", "LANG"})
        if (name.isEmpty())
            name = qEnvironmentVariable(variable);
    QCOMPARE(form->decimalSeparator(), QLocale(name.section(u'.', 0, 0)).decimalPoint().front());
}

namespace {

// Whether every label of both axes and every legend row is one of the chart's
// forms of its value in separators (the legend rows are the first points'
// ys), and whether any of them holds `mark`, so a check of texts that never
// carry a separator cannot pass.
bool WrittenWith(const LineChart& chart, const ChartSeparators& separators, const QString& mark,
                 QString* why)
{
    auto either = [&](const QString& text, double value) {
        return text == FormatChartNumber(value, separators)
            || text == FormatChartNumber(value, separators, ChartNumberForm::Exponent);
    };
    bool marked = false;
    for (const LineChart::Axis& axis : {chart.bottomAxis(), chart.leftAxis()}) {
        for (qsizetype t = 0; t < axis.ticks.size(); ++t) {
            if (!either(axis.labels[t], axis.ticks[t])) {
                *why = "label " + axis.labels[t];
                return false;
            }
            marked = marked || axis.labels[t].contains(mark);
        }
    }
    const QStringList rows = chart.legendRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!either(rows[i], chart.yValue(i))) {
            *why = "legend row " + rows[i];
            return false;
        }
        marked = marked || rows[i].contains(mark);
    }
    if (!marked)
        *why = "no text holds " + mark;
    return marked;
}

}  // namespace

// The user switches the regional settings with both charts drawn: the
// fields are read, and every number of both charts written, with the new
// separators at once, before any new calculation. Qt keeps QLocale::system()
// for the life of the process, so the test stands the other locale in for it.
void WindowTest::separatorsFollowALocaleChange()
{
    const bool comma = SystemSeparator() == u',';
    const QLocale before = QLocale::system();
    const QLocale after(comma ? QLocale::English : QLocale::Russian,
                        comma ? QLocale::UnitedStates : QLocale::Russia);
    const QChar oldPoint = before.decimalPoint().front();
    const QChar newPoint = after.decimalPoint().front();
    QCOMPARE_NE(oldPoint, newPoint);
    const ChartSeparators newSeparators {after.groupSeparator(), QString(newPoint)};

    // b and a with decimals, a small so the populations pass a thousand.
    auto texts = [](QChar point) {
        return QStringList {"100", QString("0") + point + "1", QString("0") + point + "1", "4"};
    };
    setFieldTexts(CalculationFields, texts(oldPoint));
    click("Button1");
    QCOMPARE(reports, QStringList());
    LineChart* time = chart("Chart1");
    LineChart* sweep = chart("Chart2");
    QCOMPARE(time->count(), 100);
    QCOMPARE(sweep->count(), 10);
    chart_test::Settle();
    const QImage timeBefore = time->grab().toImage();
    const QImage sweepBefore = sweep->grab().toImage();

    form->setLocaleSource([after] { return after; });
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(form.get(), &change);
    chart_test::Settle();

    QCOMPARE(form->decimalSeparator(), newPoint);
    for (LineChart* c : {time, sweep}) {
        QCOMPARE(c->separators(), newSeparators);
        QString why;
        // The group separator in the time chart's thousands, the decimal one
        // in the sweep's b labels.
        const QString mark = c == time ? after.groupSeparator() : QString(newPoint);
        QVERIFY2(WrittenWith(*c, newSeparators, mark, &why),
                 qPrintable(c->objectName() + ": " + why));
        // What a screen reader hears is written the same way.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c);
        QVERIFY(face);
        const QString description = face->text(QAccessible::Description);
        const QString xs = QStringLiteral("от %1 до %2")
                               .arg(FormatChartNumber(c->xValue(0), newSeparators),
                                    FormatChartNumber(c->xValue(c->count() - 1), newSeparators));
        const QString legend = QStringLiteral("Легенда: ") + c->legendRows().join(u"; ");
        QVERIFY2(description.contains(xs) && description.contains(legend), qPrintable(description));
    }
    // And painted: the charts the user sees changed with their texts.
    QVERIFY(time->grab().toImage() != timeBefore);
    QVERIFY(sweep->grab().toImage() != sweepBefore);

    // The fields: the old separator no longer reads, the new one does, and
    // the same numbers give the same points.
    const std::vector<double> ys = [&] {
        std::vector<double> v;
        for (qsizetype i = 0; i < time->count(); ++i)
            v.push_back(time->yValue(i));
        return v;
    }();
    click("Button1");
    QCOMPARE(reports, QStringList {FloatMessage(texts(oldPoint)[1])});
    reports.clear();
    setFieldTexts(CalculationFields, texts(newPoint));
    click("Button1");
    QCOMPARE(reports, QStringList());
    QCOMPARE(time->count(), qsizetype(ys.size()));
    for (qsizetype i = 0; i < time->count(); ++i)
        QCOMPARE(time->yValue(i), ys[std::size_t(i)]);
    QString why;
    QVERIFY2(WrittenWith(*time, newSeparators, after.groupSeparator(), &why), qPrintable(why));
}

// ------------------------------------------------------------- calculate --

void WindowTest::calculateFromStartingTexts()
{
    click("Button1");

    if (SystemSeparator() != u',') {
        // The starting b is written with a comma.
        QCOMPARE(reports, QStringList {"'0,1' is not a valid floating point value."});
        QCOMPARE(chart("Chart1")->count(), 0);
        QCOMPARE(chart("Chart2")->count(), 0);
        return;
    }

    QCOMPARE(reports, QStringList());
    LineChart* time = chart("Chart1");
    QCOMPARE(time->count(), 100);
    double N = 100;
    for (qsizetype i = 0; i < 100; ++i) {
        QCOMPARE(time->xValue(i), double(i + 1));
        QVERIFY2(Near(time->yValue(i), N),
                 qPrintable(QString("point %1: %2, not %3")
                                .arg(i)
                                .arg(time->yValue(i), 0, 'g', 17)
                                .arg(N, 0, 'g', 17)));
        N = Generation(N, 1, 0.1L, 4);
    }

    LineChart* sweep = chart("Chart2");
    QCOMPARE(sweep->count(), 10);
    N = 100;
    for (int i = 1; i <= 10; ++i) {
        const long double b = i / 10.0L;
        QCOMPARE(sweep->xValue(i - 1), static_cast<double>(b));
        QVERIFY2(Near(sweep->yValue(i - 1), N), qPrintable(QString("point %1").arg(i)));
        N = Generation(N, 1, b, 4);
    }
}

// Scrolls the time chart far off and then zooms in until the zoom is
// refused: the narrowest range kept, where the labels once never ended.
void WindowTest::zoomingInAsFarAsItGoes()
{
    if (SystemSeparator() != u',')
        QSKIP("the starting texts are written with a comma");
    click("Button1");
    QCOMPARE(reports, QStringList());
    LineChart* time = chart("Chart1");
    // The window's client coordinates, as a user's pointer sees them.
    auto at = [&](QPoint client) { return time->mapFromGlobal(form->mapToGlobal(client)); };
    const QPoint centre = time->rect().center();
    for (int i = 0; i < 26; ++i) {
        chart_test::Drag(*time, Qt::RightButton, centre, centre + QPoint(85, -33));
        chart_test::Settle();
    }
    double lastWidth = 0;
    for (int i = 0; i < 60; ++i) {
        chart_test::Drag(*time, Qt::LeftButton, at({252, 80}), at({350, 120}));
        // Painting lays the chart out, labels and all.
        QVERIFY(!time->grab().isNull());
        for (const LineChart::Axis& axis : {time->bottomAxis(), time->leftAxis()}) {
            QVERIFY(axis.ticks.size() <= time->height());
            for (qsizetype t = 0; t < axis.ticks.size(); ++t) {
                const double span = axis.upper - axis.lower;
                QVERIFY(axis.ticks[t] >= axis.lower - span && axis.ticks[t] <= axis.upper + span);
                QCOMPARE(axis.labels[t],
                         FormatChartNumber(axis.ticks[t], chart_test::SystemSeparators()));
            }
        }
        lastWidth = time->leftAxis().upper - time->leftAxis().lower;
    }
    QVERIFY(time->hasKeptRange());
    // The zooms went on until they were refused at the narrowest range.
    const LineChart::Axis left = time->leftAxis();
    QVERIFY2(lastWidth <= std::fabs(left.lower) * 0x1p-52,
             qPrintable(QString::number(lastWidth) + " at " + QString::number(left.lower)));
    QCOMPARE(reports, QStringList());
}

void WindowTest::calculateFailures_data()
{
    QTest::addColumn<QStringList>("texts");  // Edit1, Edit2, Edit8, Edit9
    QTest::addColumn<QString>("message");    // empty: no error
    QTest::addColumn<int>("timePoints");
    QTest::addColumn<int>("sweepPoints");

    // The fields are read Edit1, Edit2, Edit8, Edit9: the first bad one speaks.
    QTest::newRow("Edit1 read first")
        << QStringList {"x", "y", "z", "w"} << "'x' is not a valid integer value." << 0 << 0;
    QTest::newRow("Edit1 is an integer")
        << QStringList {"1,0", "0,1", "1", "4"} << "'1,0' is not a valid integer value." << 0 << 0;
    QTest::newRow("Edit2 before Edit8") << QStringList {"10", "y", "z", "w"}
                                        << "'y' is not a valid floating point value." << 0 << 0;
    QTest::newRow("abc in Edit8, before Edit9")
        << QStringList {"10", "0,1", "abc", "w"} << FloatMessage("abc") << 0 << 0;
    QTest::newRow("Edit9 beyond a double")
        << QStringList {"10", "0,1", "1", "1E400"} << "Floating point overflow." << 0 << 0;
    // a = 0: each generation multiplies by R; the second no longer fits.
    QTest::newRow("time series fails at generation 2")
        << QStringList {"5", "0,1", "0", "1E300"} << "Floating point overflow." << 2 << 0;
    // b = 2 is integral, so (a·N)^b of a negative a·N is fine; the sweep's
    // b = 0.1 is not.
    QTest::newRow("b sweep fails at its first generation")
        << QStringList {"3", "2", "-1", "4"} << "Invalid floating point operation." << 3 << 1;
    QTest::newRow("no generations") << QStringList {"0", "0,1", "1", "4"} << "" << 0 << 10;
    QTest::newRow("negative generations") << QStringList {"-5", "0,1", "1", "4"} << "" << 0 << 10;
}

void WindowTest::calculateFailures()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(int, timePoints);
    QFETCH(int, sweepPoints);
    if (SystemSeparator() != u',')
        QSKIP("the rows are written with a comma");

    // Points of an earlier calculation must not survive.
    const QStringList starting = fieldTexts(CalculationFields);
    click("Button1");
    QCOMPARE(chart("Chart1")->count(), 100);

    setFieldTexts(CalculationFields, texts);
    click("Button1");
    QCOMPARE(reports, message.isEmpty() ? QStringList() : QStringList {message});
    QCOMPARE(chart("Chart1")->count(), timePoints);
    QCOMPARE(chart("Chart2")->count(), sweepPoints);
    // A failing command leaves its fields as typed.
    QCOMPARE(fieldTexts(CalculationFields), texts);

    // The program goes on: with the fields put right the command works.
    reports.clear();
    setFieldTexts(CalculationFields, starting);
    click("Button1");
    QCOMPARE(reports, QStringList());
    QCOMPARE(chart("Chart1")->count(), 100);
    QCOMPARE(chart("Chart2")->count(), 10);
}

// ------------------------------------------------------------------ tick --

void WindowTest::firstTickFromStartingTexts()
{
    click("Button2");
    tick();
    QVERIFY(timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Пауза"));

    if (SystemSeparator() != u',') {
        QCOMPARE(reports, QStringList {"'0,1' is not a valid floating point value."});
        QCOMPARE(fieldTexts(AnimationFields), StartingAnimationTexts);
        QCOMPARE(shownPicture(), WhitePicture());
        return;
    }

    QCOMPARE(reports, QStringList());
    // 400 / (1 + 100^0.1) = 154.74527193874278..., to 15 digits.
    QCOMPARE(fieldTexts(AnimationFields), QStringList({"1", "154,745271938743", "1", "0,1", "4"}));
    // The rewritten field shows the start of its text, not its last digits.
    QCOMPARE(edit("Edit4")->cursorPosition(), 0);

    model::DotRandom rng;
    const QImage shown = shownPicture();
    QCOMPARE(shown, ReferencePicture(rng, 155));
    // The first circle, at (0, 6), is overlapped by no other.
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            QCOMPARE(shown.pixel(dx, 6 + dy), dx == 1 && dy == 1 ? White : Black);
}

void WindowTest::ticksContinueTheRandomSequence()
{
    if (SystemSeparator() != u',')
        QSKIP("the starting texts are written with a comma");
    model::DotRandom rng;
    const auto circles = [this] {
        // The count is the shown population rounded to an integer.
        return std::llround(edit("Edit4")->text().replace(u',', u'.').toDouble());
    };

    click("Button2");
    tick();
    QCOMPARE(circles(), 155);
    QCOMPARE(shownPicture(), ReferencePicture(rng, 155));
    tick();
    QCOMPARE(shownPicture(), ReferencePicture(rng, circles()));

    // Reset does not rewind the generator.
    click("Button3");
    QCOMPARE(shownPicture(), WhitePicture());
    click("Button2");
    tick();
    QCOMPARE(shownPicture(), ReferencePicture(rng, 155));
    QCOMPARE(reports, QStringList());
}

void WindowTest::tickRewritesOnlyChangedFields()
{
    if (SystemSeparator() != u',')
        QSKIP("the rows are written with a comma");
    // Typed texts: R with a leading space, a as 1e0, b as it is.
    const std::pair<const char*, const char*> typed[]
        = {{"Edit7", " 4"}, {"Edit5", "1e0"}, {"Edit6", "0,1"}};
    for (const auto& [name, text] : typed) {
        QLineEdit* field = edit(name);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QVERIFY(field->isUndoAvailable());
    }
    button("Button2")->setFocus();
    click("Button2");
    tick();
    QCOMPARE(reports, QStringList());
    QCOMPARE(edit("Edit7")->text(), QStringLiteral("4"));
    QCOMPARE(edit("Edit5")->text(), QStringLiteral("1"));
    // Not rewritten: the typing can still be undone.
    QCOMPARE(edit("Edit6")->text(), QStringLiteral("0,1"));
    QVERIFY(edit("Edit6")->isUndoAvailable());
    QVERIFY(!edit("Edit7")->isUndoAvailable());
}

void WindowTest::tickFailures_data()
{
    QTest::addColumn<QStringList>("texts");  // Edit3 ... Edit7
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("areaCleared");

    // The fields are read Edit3, Edit4, Edit5, Edit6, Edit7: the first bad
    // one speaks.
    const QStringList bad {"t", "N", "a", "b", "R"};
    const QStringList good {"1", "100", "1", "0,1", "4"};
    for (qsizetype first = 0; first < bad.size(); ++first) {
        const QStringList texts = good.first(first) + bad.sliced(first);
        QTest::addRow("%s read before the rest", qPrintable(AnimationFields[first]))
            << texts << FloatMessage(bad[first]) << false;
    }
    QTest::newRow("generation overflows")
        << QStringList {"1", "100", "1", "0,1", "1E308"} << "Floating point overflow." << false;
    QTest::newRow("generation divides by zero")
        << QStringList {"1", "1", "-1", "1", "4"} << "Floating point division by zero." << false;
    // a = 0: N' = R·N = 4E19, 2^63 or more.
    QTest::newRow("too many circles to count") << QStringList {"1", "1E19", "0", "0,1", "4"}
                                               << "Invalid floating point operation." << true;
}

void WindowTest::tickFailures()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(bool, areaCleared);
    if (SystemSeparator() != u',')
        QSKIP("the rows are written with a comma");

    click("Button2");
    tick();
    QCOMPARE(reports, QStringList());
    const QImage before = shownPicture();
    QVERIFY(before != WhitePicture());

    setFieldTexts(AnimationFields, texts);
    tick();
    QCOMPARE(reports, QStringList {message});
    QCOMPARE(fieldTexts(AnimationFields), texts);
    QCOMPARE(shownPicture(), areaCleared ? WhitePicture() : before);
    // The timer keeps running; the next tick tries again.
    QVERIFY(timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Пауза"));
    tick();
    QCOMPARE(reports.size(), 2);
}

void WindowTest::ticksWaitWhileABoxIsOpen()
{
    if (SystemSeparator() != u',')
        QSKIP("the starting texts are written with a comma");
    const auto time = [this] { return edit("Edit3")->text().toInt(); };
    timer()->setInterval(40);
    click("Button2");
    QTRY_VERIFY(time() > 0);

    // A box from another command, while the animated view runs: its event
    // loop runs for a while and ticks fall due meanwhile.
    int atOpen = -1;
    int atClose = -1;
    window::error_box::SetReporter([&](QWidget*, const QString& text) {
        reports << text;
        atOpen = time();
        QTest::qWait(300);
        atClose = time();
        // No regular tick for a long while after the box.
        timer()->setInterval(60000);
    });
    edit("Edit8")->setText("abc");
    click("Button1");

    QCOMPARE(reports.size(), 1);
    QCOMPARE(atClose, atOpen);
    // Exactly one of the waiting ticks follows.
    QTRY_COMPARE(time(), atOpen + 1);
    QTest::qWait(200);
    QCOMPARE(time(), atOpen + 1);
}

void WindowTest::failingTicksNeverStackBoxes()
{
    int open = 0;
    int mostOpen = 0;
    window::error_box::SetReporter([&](QWidget*, const QString& text) {
        reports << text;
        mostOpen = std::max(mostOpen, ++open);
        QTest::qWait(200);
        --open;
    });
    edit("Edit3")->setText("x");
    timer()->setInterval(40);
    click("Button2");

    // The cause remains, so every tick fails, one box after another.
    QTRY_VERIFY(reports.size() >= 3);
    QCOMPARE(mostOpen, 1);
    click("Button2");
}

// ------------------------------------------------------ start, pause, reset --

void WindowTest::startAndPause()
{
    // Switching on starts a full interval: at least the interval less the
    // time since just before the click remains.
    const auto startsAFullInterval = [this] {
        QElapsedTimer since;
        since.start();
        click("Button2");
        return timer()->isActive() && timer()->remainingTime() >= 1000 - since.elapsed() - 1;
    };
    QVERIFY(startsAFullInterval());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Пауза"));

    QTest::qWait(300);
    click("Button2");
    QVERIFY(!timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));
    QVERIFY(startsAFullInterval());

    // Only the exact caption "Запуск" starts; any other stops.
    button("Button2")->setText(QStringLiteral("запуск"));
    click("Button2");
    QVERIFY(!timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));
    QCOMPARE(reports, QStringList());
}

void WindowTest::reset_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("while running") << true;
    QTest::newRow("while paused") << false;
}

void WindowTest::reset()
{
    QFETCH(bool, running);
    if (SystemSeparator() != u',')
        QSKIP("the starting texts are written with a comma");

    click("Button1");
    edit("Edit1")->setText("7");
    click("Button2");
    tick();
    if (!running)
        click("Button2");
    setFieldTexts(AnimationFields, {"5", "6", "7", "8", "9"});

    click("Button3");
    QVERIFY(!timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));
    QCOMPARE(fieldTexts(AnimationFields), StartingAnimationTexts);
    QCOMPARE(shownPicture(), WhitePicture());
    // The charts and the calculation's fields are not the reset's.
    QCOMPARE(chart("Chart1")->count(), 100);
    QCOMPARE(chart("Chart2")->count(), 10);
    QCOMPARE(edit("Edit1")->text(), QStringLiteral("7"));
    QCOMPARE(reports, QStringList());
}

void WindowTest::refusedTimer()
{
    // A negative interval is one way to have the system refuse a timer.
    timer()->setInterval(-1);
    QTest::ignoreMessage(QtWarningMsg,
                         "QObject::startTimer: Timers cannot have negative intervals");
    click("Button2");
    QCOMPARE(reports, QStringList {"Not enough timers available."});
    QVERIFY(!timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));

    // Once the system gives timers again, the same click starts it.
    reports.clear();
    timer()->setInterval(1000);
    click("Button2");
    QVERIFY(timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Пауза"));
    QCOMPARE(reports, QStringList());
}

// ------------------------------------------------------------- error box --

void WindowTest::errorBox()
{
    window::error_box::SetReporter({});
    struct
    {
        bool seen = false;
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        bool formBlocked = false;
        bool plainText = false;
    } box;
    QTimer closer;
    closer.setInterval(10);
    QDeadlineTimer activation(QDeadlineTimer::Forever);
    connect(&closer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        // The box takes the activation from the form as the platform gets
        // to it, which on a loaded machine is a while after it shows.
        if (activation.isForever())
            activation.setRemainingTime(5000);
        if (QApplication::activeWindow() != shown && !activation.hasExpired())
            return;
        closer.stop();
        // The label that shows the message must not read the typed text as
        // markup.
        bool plain = false;
        for (const QLabel* label : shown->findChildren<QLabel*>())
            if (label->text() == shown->text())
                plain = label->textFormat() == Qt::PlainText;
        box = {true,
               shown->windowTitle(),
               shown->text(),
               shown->icon(),
               shown->standardButtons(),
               shown->windowModality(),
               QApplication::activeWindow() == shown,
               plain};
        shown->button(QMessageBox::Ok)->click();
    });
    closer.start();

    edit("Edit8")->setText("<b>abc</b>");
    click("Button1");  // returns once the box is closed

    QVERIFY(box.seen);
    QCOMPARE(box.caption, QStringLiteral("window_tests"));
    // The quoted field text isolated left to right, in a sentence marked left to right.
    QCOMPARE(box.text,
             QStringLiteral("\u200E'\u2066<b>abc</b>\u2069' is not a valid floating point value."));
    QVERIFY(box.plainText);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QVERIFY(box.formBlocked);
    // The window and its focus come back.
    QTRY_COMPARE(QApplication::activeWindow(), form.get());
    QCOMPARE(QApplication::focusWidget(), button("Button1"));
}

void WindowTest::boxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("after a letter") << "Floating point overflow"
                                    << "Floating point overflow.";
    QTest::newRow("after a quote") << "'x' is"
                                   << "'x' is.";
    QTest::newRow("after a digit") << "value 5"
                                   << "value 5.";
    QTest::newRow("after '/', the next code point") << "a/"
                                                    << "a/.";
    QTest::newRow("after Cyrillic") << "Ошибка"
                                    << "Ошибка.";
    QTest::newRow("not after '.'") << "Done."
                                   << "Done.";
    QTest::newRow("not after ','") << "a,"
                                   << "a,";
    QTest::newRow("not after ')'") << "(see)"
                                   << "(see)";
    QTest::newRow("not after '!'") << "Stop!"
                                   << "Stop!";
    QTest::newRow("not after a space") << "a "
                                       << "a ";
    QTest::newRow("not after '-', just below '.'") << "a-"
                                                   << "a-";
    QTest::newRow("empty") << ""
                           << "";
}

void WindowTest::boxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(window::error_box::BoxText(message), text);
}

void WindowTest::applicationTitle_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("the program") << "Population"
                                 << "Population";
    QTest::newRow("upper case with extension") << "POPULATION.EXE"
                                               << "Population";
    QTest::newRow("up to the first dot") << "pop.tar.gz"
                                         << "pop";
    QTest::newRow("first character kept as it is") << "pOPULATION"
                                                   << "population";
    QTest::newRow("Cyrillic letters") << "ПОПУЛЯЦИЯ.EXE"
                                      << "Популяция";
    QTest::newRow("only letters change") << "A-B_2C"
                                         << "A-b_2c";
    QTest::newRow("nothing before the dot") << ".hidden"
                                            << "";
}

void WindowTest::applicationTitle()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(fileName), title);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
