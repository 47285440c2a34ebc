// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a desktop shows it: the same colours under a dark theme,
// Russian texts in Qt's own menu and box, the icon, a place on the screen,
// and error boxes that draw every text whole and in its order.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <functional>

#include "form_test.h"
#include "window/application_setup.h"
#include "window/error_box.h"
#include "window/window_place.h"

using window::FittedPlace;
using window::SetUpApplication;

namespace {

// A dark desktop theme's colours: light grey text on dark grey panels.
QPalette DarkPalette()
{
    QPalette dark(QColor(220, 220, 220), QColor(53, 53, 53), QColor(90, 90, 90), QColor(20, 20, 20),
                  QColor(40, 40, 40), QColor(230, 230, 230), QColor(255, 255, 255),
                  QColor(30, 30, 30), QColor(45, 45, 45));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 0));
    return dark;
}

// Runs inspect on the first modal box that opens while show runs, then
// closes the box.
void WithBox(const std::function<void()>& show, const std::function<void(QMessageBox*)>& inspect)
{
    QTimer closer;
    closer.setInterval(10);
    bool seen = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        closer.stop();
        seen = true;
        inspect(box);
        box->button(QMessageBox::Ok)->click();
    });
    closer.start();
    show();
    QVERIFY(seen);
}

QLabel* MessageLabel(const QMessageBox* box)
{
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == box->text())
            return label;
    return nullptr;
}

QImage Drawn(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns where two drawings of the same size differ, as [left, right];
// empty (left > right) where they are the same.
QPair<int, int> DifferingColumns(const QImage& a, const QImage& b)
{
    int left = a.width();
    int right = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

}  // namespace

class DesktopTest : public FormTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { openForm(); }
    void cleanup() { closeForm(); }

    void sameColoursUnderADarkTheme_data();
    void sameColoursUnderADarkTheme();
    void contextMenuInRussian();
    void boxButtonInRussian();
    void windowIcon();
    void fittedPlace_data();
    void fittedPlace();
    void windowOnThisScreen();
    void boxKeepsTheSentenceOrder_data();
    void boxKeepsTheSentenceOrder();
    void boxShowsALongTextWhole();

private:
    QImage formDrawn()
    {
        form->show();
        form->update();
        QApplication::processEvents();
        return Drawn(form.get());
    }
};

void DesktopTest::initTestCase()
{
    // A caret that blinks would make two drawings of one window differ.
    QApplication::setCursorFlashTime(0);
    SetUpApplication();
}

void DesktopTest::sameColoursUnderADarkTheme_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

// The theme's dark colours are the application's when the program sets
// itself up; the window must look as it does under light ones.
void DesktopTest::sameColoursUnderADarkTheme()
{
    QFETCH(QString, style);
    QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setPalette(QApplication::style()->standardPalette());
    SetUpApplication();
    closeForm();
    openForm();
    const QImage light = formDrawn();

    closeForm();
    QApplication::setPalette(DarkPalette());
    SetUpApplication();
    openForm();
    const QImage dark = formDrawn();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    SetUpApplication();

    QCOMPARE(dark.size(), light.size());
    if (dark != light) {
        const auto [left, right] = DifferingColumns(light, dark);
        light.save(QStringLiteral("desktop_test_light.png"));
        dark.save(QStringLiteral("desktop_test_dark.png"));
        QFAIL(qPrintable(QStringLiteral("the window differs under the dark theme in columns "
                                        "%1 to %2 (see desktop_test_*.png)")
                             .arg(left)
                             .arg(right)));
    }
}

void DesktopTest::contextMenuInRussian()
{
    QLineEdit* field = edit(QStringLiteral("Edit2"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(),
                            field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &event);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    menu->close();

    QCOMPARE(texts,
             QStringList({"&Отменить", "&Повторить", "&Вырезать", "&Копировать", "Вст&авить",
                          "Удалить", "Выделить всё"}));
}

void DesktopTest::boxButtonInRussian()
{
    QString button;
    WithBox(
        [] {
            window::error_box::ShowCritical(nullptr, QStringLiteral("Floating point overflow."));
        },
        [&](QMessageBox* box) { button = box->button(QMessageBox::Ok)->text(); });
    QCOMPARE(button, QStringLiteral("ОК"));
}

void DesktopTest::windowIcon()
{
    // Built in at every size the window system asks for.
    const QIcon icon = form->windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 48, 128}) {
        const QImage drawn = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(drawn.size(), QSize(size, size));
        QVERIFY2(drawn.pixelColor(size / 2, size / 2).alpha() == 255,
                 qPrintable(QStringLiteral("the %1 px icon is empty at its centre").arg(size)));
    }
}

void DesktopTest::fittedPlace_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    const QRect window(503, 61, 841, 660);
    QTest::newRow("fits: kept") << window << QRect(0, 0, 1920, 1080) << QPoint(503, 61);
    QTest::newRow("fits exactly: kept") << window << QRect(0, 0, 1344, 721) << QPoint(503, 61);
    QTest::newRow("one pixel too narrow") << window << QRect(0, 0, 1343, 1080) << QPoint(502, 61);
    // 2400 px at 2x scaling: 1200 device-independent pixels.
    QTest::newRow("2x on 2400 px") << window << QRect(0, 0, 1200, 800) << QPoint(359, 61);
    QTest::newRow("too short: moves up") << window << QRect(0, 0, 1920, 700) << QPoint(503, 40);
    QTest::newRow("panel on top: moves down")
        << window << QRect(0, 100, 1920, 980) << QPoint(503, 100);
    QTest::newRow("panel on the left") << window << QRect(600, 0, 1320, 1080) << QPoint(600, 61);
    QTest::newRow("larger than the screen: top left")
        << window << QRect(0, 24, 800, 576) << QPoint(0, 24);
    QTest::newRow("second screen to the right")
        << QRect(2000, 61, 841, 660) << QRect(1920, 0, 1280, 1024) << QPoint(2000, 61);
    QTest::newRow("second screen, too far right")
        << QRect(2500, 61, 841, 660) << QRect(1920, 0, 1280, 1024) << QPoint(2359, 61);
}

void DesktopTest::fittedPlace()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(FittedPlace(frame, available), place);
}

// Run on a large and on a small screen: the window is at its stored place
// and size where that fits; where it does not, the whole window is inside
// the screen and its scroll bars reach what it leaves out.
void DesktopTest::windowOnThisScreen()
{
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect available = form->screen()->availableGeometry();
    const QRect stored(503, 61, 841, 660);
    QCOMPARE(form->frameGeometry().topLeft(), FittedPlace(stored, available));
    if (available.contains(stored)) {
        QCOMPARE(form->frameGeometry(), stored);
        return;
    }
    QTRY_VERIFY2(available.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(form->frameGeometry().x())
                                .arg(form->frameGeometry().y())
                                .arg(form->frameGeometry().width())
                                .arg(form->frameGeometry().height())));
    // What does not fit is reached by scrolling: at the end, the last
    // controls are in sight.
    auto* scroll = form->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollArea"));
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    const QWidget* reset = form->findChild<QWidget*>(QStringLiteral("Button3"));
    QVERIFY(reset);
    const QRect shown(reset->mapTo(scroll->viewport(), QPoint(0, 0)), reset->size());
    QVERIFY(scroll->viewport()->rect().contains(shown));
}

void DesktopTest::boxKeepsTheSentenceOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("Hebrew") << QStringLiteral("שלום");
    QTest::newRow("leading right-to-left mark") << QStringLiteral("\u200F5");
    QTest::newRow("Arabic then digits") << QStringLiteral("مرحبا 123");
    QTest::newRow("Latin") << QStringLiteral("abc");
}

// Drawn as written: the quote first at the left, the full stop at the far
// right, whatever the field text's own direction.
void DesktopTest::boxKeepsTheSentenceOrder()
{
    QFETCH(QString, field);
    const QString message = FloatMessage(field);
    QPair<int, int> stop;
    int textRight = -1;
    int textLeft = 0;
    WithBox([&] { window::error_box::ShowCritical(nullptr, message); },
            [&](QMessageBox* box) {
                QLabel* label = MessageLabel(box);
                QVERIFY(label);
                const QString shown = label->text();
                const QImage drawn = Drawn(label);
                // Where the full stop is drawn, and where any text is.
                label->setText(shown.chopped(1) + u' ');
                stop = DifferingColumns(drawn, Drawn(label));
                label->setText(QString());
                const QPair<int, int> all = DifferingColumns(drawn, Drawn(label));
                textLeft = all.first;
                textRight = all.second;
                label->setText(shown);
            });
    QVERIFY2(stop.first <= stop.second, "the full stop is not drawn");
    const int middle = (textLeft + textRight) / 2;
    QVERIFY2(stop.first > middle,
             qPrintable(QStringLiteral("the full stop is drawn at %1, left "
                                       "of the text's middle %2")
                            .arg(stop.first)
                            .arg(middle)));
}

// A pasted million digits, elided to 300 characters: the box stays on the
// screen, its label inside the box, and the "…" that marks the cut is drawn.
void DesktopTest::boxShowsALongTextWhole()
{
    const QString message = FloatMessage(QString(1'000'000, u'7'));
    QRect boxFrame, labelRect, boxRect, available;
    QPair<int, int> ellipsis;
    WithBox([&] { window::error_box::ShowCritical(form.get(), message); },
            [&](QMessageBox* box) {
                QLabel* label = MessageLabel(box);
                QVERIFY(label);
                boxFrame = box->frameGeometry();
                boxRect = box->rect();
                labelRect = label->geometry();
                available = box->screen()->availableGeometry();
                const QString shown = label->text();
                const qsizetype at = shown.indexOf(QChar(0x2026));
                QVERIFY(at > 0);
                const QImage drawn = Drawn(label);
                label->setText(QString(shown).replace(at, 1, u'7'));
                ellipsis = DifferingColumns(drawn, Drawn(label));
                label->setText(shown);
            });
    QVERIFY2(available.contains(boxFrame),
             qPrintable(QStringLiteral("box %1,%2 %3x%4 is not within the screen")
                            .arg(boxFrame.x())
                            .arg(boxFrame.y())
                            .arg(boxFrame.width())
                            .arg(boxFrame.height())));
    QVERIFY2(boxRect.contains(labelRect),
             qPrintable(QStringLiteral("label %1 px wide in a box %2 px wide")
                            .arg(labelRect.width())
                            .arg(boxRect.width())));
    QVERIFY2(ellipsis.first <= ellipsis.second, "the ellipsis is not drawn");
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
