// SPDX-License-Identifier: GPL-3.0-or-later
// The window against bad input and failing commands, as a user meets it:
// every field with the texts users paste by mistake, every failure of the
// commands while the event loop runs, and the error box with a very long
// message.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

#include "chart/line_chart.h"
#include "form_test.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/drawing_area.h"
#include "window/error_box.h"

using window::DrawingArea;
using window::SetUpApplication;

namespace {

const QString MillionDigits(1'000'000, u'7');

}  // namespace

class WindowFaultsTest : public FormTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void badInput_data();
    void badInput();
    void longMessageInTheBox();
    void failuresLeaveTheStatedStateAndTheProgramGoesOn_data();
    void failuresLeaveTheStatedStateAndTheProgramGoesOn();
    void pauseWhileEveryTickFails();

private:
    QImage picture() const { return child<DrawingArea>(QStringLiteral("Image2"))->image(); }
    QStringList texts() const { return fieldTexts(AllFields); }
    // The loop still answers: a queued call runs.
    bool answers()
    {
        bool ran = false;
        QMetaObject::invokeMethod(
            form.get(), [&] { ran = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return ran; }, 5000);
    }
};

void WindowFaultsTest::initTestCase()
{
    SetUpApplication();
    if (QLocale::system().decimalPoint() != u",")
        QSKIP("the rows are written with a comma");
}

void WindowFaultsTest::init()
{
    openForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void WindowFaultsTest::cleanup()
{
    closeForm();
}

// ------------------------------------------------------------- bad input --

void WindowFaultsTest::badInput_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: read without error
    QTest::addColumn<QString>("after");    // a tick field's text after a tick that succeeds

    const struct
    {
        const char* tag;
        QString text;
    } bad[] = {
        {"empty", ""},
        {"blanks", "   "},
        {"abc", "abc"},
        {"1e400", "1e400"},
        {"1E5000", "1E5000"},
        {"-0", "-0"},
        {"10^6 digits", MillionDigits},
    };
    for (const QString& field : AllFields) {
        for (const auto& row : bad) {
            QString message;
            QString after;
            if (row.text == u"-0") {
                // Minus zero reads; the tick writes its result back as "0"
                // (the time advances to 1).
                after = field == u"Edit3" ? QStringLiteral("1") : QStringLiteral("0");
            } else if (field == u"Edit1") {
                message = IntegerMessage(row.text);
            } else if (row.text == u"1e400") {
                message = QStringLiteral("Floating point overflow.");  // read, then stored
            } else {
                message = FloatMessage(row.text);
            }
            QTest::addRow("%s %s", qPrintable(field), row.tag)
                << field << row.text << message << after;
        }
    }
}

void WindowFaultsTest::badInput()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, after);
    const bool calculation = CalculationFields.contains(field);

    // Something to lose: full charts and a picture. The timer is on, but
    // the ticks are this test's own: the timer's first would come only after
    // an hour.
    timer()->setInterval(3'600'000);
    click("Button1");
    click("Button2");
    tick();
    QCOMPARE(reports, QStringList());
    const QImage before = picture();

    edit(field)->setText(text);
    const QStringList typed = texts();
    if (calculation)
        click("Button1");
    else
        tick();
    QVERIFY(answers());

    if (message.isEmpty()) {
        QCOMPARE(reports, QStringList());
        if (calculation) {
            QCOMPARE(chart("Chart1")->count(), field == u"Edit1" ? 0 : 100);
            QCOMPARE(chart("Chart2")->count(), 10);
        } else {
            QCOMPARE(edit(field)->text(), after);
        }
        return;
    }
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0] == message);  // QCOMPARE would print a million digits
    // Nothing else changed: the fields as typed, the picture; a calculation
    // that cannot read its fields leaves both charts empty.
    QVERIFY(texts() == typed);
    QCOMPARE(picture(), before);
    QVERIFY(timer()->isActive());
    if (calculation) {
        QCOMPARE(chart("Chart1")->count(), 0);
        QCOMPARE(chart("Chart2")->count(), 0);
    }
}

// The box of the real program for long field texts: whole wherever all its
// lines fit the screen, so a paste whose one wrong character sits in its
// middle shows it; a pasted million digits shows its start and the
// message's end around an ellipsis, in a text bounded by what the screen
// can hold. A screen reader reads the same text without the marks of
// direction and the line breaks, from the box and from its label.
void WindowFaultsTest::longMessageInTheBox()
{
    window::error_box::SetReporter({});
    QString shown, spoken, labelSpoken;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        closer.stop();
        shown = box->text();
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box))
            spoken = a->text(QAccessible::Value);
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == shown)
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label))
                    labelSpoken = a->text(QAccessible::Name);
        box->button(QMessageBox::Ok)->click();
    });

    const QString middleX = QString(150, u'1') + u'x' + QString(250, u'2');
    const struct
    {
        QString text;
        bool elided;
    } rows[] = {
        {MillionDigits, true},
        {QString(250, u'x'), false},
        {middleX, false},
        {QString(2000, u'5') + u'x', false},  // some 35 lines: the screen holds them
    };
    const QRegularExpression marks(QStringLiteral("[\u200E\u2066-\u2069\u2028]"));
    for (const auto& row : rows) {
        shown.clear();
        spoken.clear();
        labelSpoken.clear();
        closer.start();
        edit("Edit8")->setText(row.text);
        click("Button1");
        const QString full = FloatMessage(row.text);
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.contains(QChar(0x2066)) && shown.contains(QChar(0x2069)),
                 "the shown text lost its isolation");
        QVERIFY2(!spoken.contains(marks), qPrintable(spoken.left(80)));
        QVERIFY(spoken == QString(shown).remove(marks));
        QVERIFY(labelSpoken == spoken);
        if (!row.elided) {
            QVERIFY2(spoken == full, qPrintable(spoken.left(400)));
            continue;
        }
        // A 1400 × 900 screen holds some 60 lines of some 60 digits.
        QVERIFY2(spoken.size() <= 10'000, qPrintable(QString::number(spoken.size())));
        QVERIFY(spoken.contains(QChar(0x2026)));
        QVERIFY(spoken.startsWith(QStringLiteral("'777")));
        QVERIFY(spoken.endsWith(QStringLiteral("7' is not a valid floating point value.")));
    }
    QVERIFY(answers());
}

// ------------------------------------------------------ failures in the loop --

namespace {

enum class Command { Calculate, Tick };

struct Outcome
{
    int timePoints = -1;  // -1: not checked
    int sweepPoints = -1;
    bool pictureKept = false;
    bool running = false;
};

}  // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Outcome)

void WindowFaultsTest::failuresLeaveTheStatedStateAndTheProgramGoesOn_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Outcome>("outcome");

    const auto calc = [](int t, int s) {
        Outcome o;
        o.timePoints = t;
        o.sweepPoints = s;
        return o;
    };
    Outcome kept;
    kept.pictureKept = true;
    kept.running = true;

    QTest::newRow("calculate, reading Edit1")
        << Command::Calculate << QStringList {"Edit1"} << QStringList {"x"} << IntegerMessage("x")
        << calc(0, 0);
    QTest::newRow("calculate, reading Edit9")
        << Command::Calculate << QStringList {"Edit9"} << QStringList {"x"} << FloatMessage("x")
        << calc(0, 0);
    QTest::newRow("tick, reading Edit7")
        << Command::Tick << QStringList {"Edit7"} << QStringList {"x"} << FloatMessage("x") << kept;
    QTest::newRow("tick, computing N'")
        << Command::Tick << QStringList {"Edit7"} << QStringList {"1E308"}
        << "Floating point overflow." << kept;
}

// Each command through the running event loop: clicks on the buttons and
// ticks of the timer itself. After the failure the user puts the fields
// right, and the same command works.
void WindowFaultsTest::failuresLeaveTheStatedStateAndTheProgramGoesOn()
{
    QFETCH(Command, command);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(Outcome, outcome);

    const QStringList starting = texts();
    timer()->setInterval(30);
    click("Button1");
    click("Button2");
    QTRY_VERIFY(edit("Edit3")->text() != u"0");
    const QImage before = picture();
    if (command != Command::Tick) {
        click("Button2");  // paused
        QVERIFY(!timer()->isActive());
    }
    QCOMPARE(reports, QStringList());

    for (qsizetype i = 0; i < names.size(); ++i)
        edit(names[i])->setText(values[i]);
    const QStringList typed = texts();

    switch (command) {
    case Command::Calculate:
        click("Button1");
        break;
    case Command::Tick:
        QTRY_VERIFY(!reports.isEmpty());
        break;
    }
    QCOMPARE(reports.first(), message);
    QVERIFY(answers());
    if (command == Command::Tick)
        QCOMPARE(texts(), typed);
    if (outcome.timePoints >= 0) {
        QCOMPARE(chart("Chart1")->count(), outcome.timePoints);
        QCOMPARE(chart("Chart2")->count(), outcome.sweepPoints);
    }
    if (outcome.pictureKept)
        QCOMPARE(picture(), before);
    QCOMPARE(timer()->isActive(), outcome.running);
    QCOMPARE(button("Button2")->text(),
             outcome.running ? QStringLiteral("Пауза") : QStringLiteral("Запуск"));

    // The program goes on: with the fields put right the command works.
    for (qsizetype i = 0; i < AllFields.size(); ++i)
        edit(AllFields[i])->setText(starting[i]);
    reports.clear();
    timer()->setInterval(30);
    switch (command) {
    case Command::Calculate:
        click("Button1");
        QCOMPARE(chart("Chart1")->count(), 100);
        QCOMPARE(chart("Chart2")->count(), 10);
        break;
    case Command::Tick:
        // Still running: the ticks go on from the starting texts.
        QTRY_VERIFY(edit("Edit3")->text().toInt() >= 2);
        QVERIFY(picture() != before);
        break;
    }
    QCOMPARE(reports, QStringList());
}

// Every tick fails while the user, who needs a moment to read each box and
// then to reach the button, presses "Пауза" as soon as the window takes
// input again. The user gets there, the ticks stop, and no box follows: the
// timer's slots that fell due while the box was open are dropped, and the
// next tick is a full interval after the box closed, however long the user
// read it.
void WindowFaultsTest::pauseWhileEveryTickFails()
{
    QElapsedTimer sinceClosed;
    window::error_box::SetReporter([&](QWidget*, const QString& text) {
        reports << text;
        // While the box is read, the timer's slots fall due, one and then
        // another: the box's own loop delivers them.
        QVERIFY(QMetaObject::invokeMethod(timer(), "timeout"));
        QVERIFY(QMetaObject::invokeMethod(timer(), "timeout"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(reports.size(), 1);
        sinceClosed.start();
    });

    edit("Edit3")->setText(QStringLiteral("x"));
    click("Button2");
    const int interval = timer()->interval();
    tick();
    QCOMPARE(reports, QStringList {FloatMessage("x")});
    // The box has closed: nothing waits to run, and the next slot is a full
    // interval away.
    const qint64 elapsed = sinceClosed.elapsed();
    QVERIFY(timer()->isActive());
    QVERIFY2(timer()->remainingTime() >= interval - elapsed - 1,
             qPrintable(QString::number(timer()->remainingTime())));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), 1);

    // The user reaches the button within that interval.
    QVERIFY(!window::error_box::IsOpen());
    click("Button2");
    QVERIFY(!timer()->isActive());
    QCOMPARE(button("Button2")->text(), QStringLiteral("Запуск"));
    // Stopped cleanly: nothing was left to run after the press.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(edit("Edit3")->text(), QStringLiteral("x"));
}

QTEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
