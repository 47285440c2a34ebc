// SPDX-License-Identifier: GPL-3.0-or-later
// The faces the program's texts are drawn in, once it has set itself up:
// the window's, the charts' and every text that takes the application's
// font (the error box, its button) in Liberation Sans. Run twice: on this
// system's fonts, and on the Liberation fonts alone (the package's only font
// dependency), where fontconfig's own sans-serif is Liberation Mono.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "window/application_setup.h"

using window::SetUpApplication;

namespace {

QFont PixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

class FontsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faceOfEachText_data();
    void faceOfEachText();
    void boxInTheWindowFace();
};

void FontsTest::initTestCase()
{
    SetUpApplication();
}

void FontsTest::faceOfEachText_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("chart");
    QTest::newRow("application default") << QApplication::font() << false;
    QTest::newRow("window, 8 points") << QFont(QStringLiteral("MS Sans Serif"), 8) << false;
    QTest::newRow("chart titles, 12 px bold")
        << PixelFont(QStringLiteral("Arial"), 12, true) << true;
    QTest::newRow("chart labels, 8 points") << QFont(QStringLiteral("Arial"), 8) << true;
}

void FontsTest::faceOfEachText()
{
    QFETCH(QFont, font);
    QFETCH(bool, chart);
    // Where a true Arial is installed, the charts are drawn in it.
    const bool arial = QFontDatabase::families().contains(QStringLiteral("Arial"));
    const QString expected
        = chart && arial ? QStringLiteral("Arial") : QStringLiteral("Liberation Sans");
    const QFontInfo info(font);
    QCOMPARE(info.family(), expected);
    QVERIFY(!info.fixedPitch());
    QCOMPARE(info.bold(), font.bold());
}

// The box the program reports an error in, as the user sees it: its text
// and its button in the window's face and size.
void FontsTest::boxInTheWindowFace()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Population"),
                    QStringLiteral("Неверное значение."), QMessageBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QLabel* text = nullptr;
    for (const QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == box.text())
            text = label;
    QVERIFY(text);
    const QFontInfo window(QFont(QStringLiteral("MS Sans Serif"), 8));
    for (const QWidget* widget : {static_cast<const QWidget*>(text),
                                  static_cast<const QWidget*>(box.button(QMessageBox::Ok))}) {
        const QFontInfo info(widget->font());
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        QVERIFY(!info.fixedPitch());
        QCOMPARE(info.pixelSize(), window.pixelSize());
    }
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
