// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

#include <exception>
#include <utility>

namespace ErrorBox {
namespace {

Reporter& CurrentReporter()
{
    static Reporter reporter;
    return reporter;
}

bool open = false;

// A message may carry a whole field text, and a pasted one can run to a
// million characters: laid out in full, the box would take many seconds to
// open and spread far beyond the screen. Past this length the middle gives
// way to an ellipsis, keeping the start of the text and the message's end.
constexpr qsizetype LongestShown = 300;
constexpr qsizetype ShownEachSide = 140;

QString Elided(const QString& text)
{
    if (text.size() <= LongestShown)
        return text;
    // Never half of a surrogate pair at either cut.
    qsizetype head = ShownEachSide;
    qsizetype tail = ShownEachSide;
    if (text[head - 1].isHighSurrogate())
        --head;
    if (text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

// A message that quotes a field text ("'abc' is not a valid ...") reads as
// written whatever the text holds: the quoted text is isolated left to right
// (U+2066 ... U+2069), so its own order stays inside the quotes, and the
// message starts with a left-to-right mark (U+200E), since Qt takes the
// direction of the whole from its first strong letter even inside an
// isolate. The quote closes at the message's last "'": the message's own
// words after it have none.
QString Isolated(const QString& text)
{
    const qsizetype close = text.lastIndexOf(u'\'');
    if (!text.startsWith(u'\'') || close <= 0)
        return text;
    return QChar(0x200E) + text.left(1) + QChar(0x2066) + text.mid(1, close - 1) + QChar(0x2069)
        + text.mid(close);
}

// text broken into lines of at most width pixels in font: between words
// where it can, anywhere within a run too long for one line (a pasted number
// has no spaces, and the box would otherwise run past the screen and hide
// its end). The lines are joined by line separators (U+2028), so the text
// stays one paragraph with one direction.
QString Wrapped(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines.join(QChar(QChar::LineSeparator));
}

// The widest line of the box's message: well inside the screen beside the
// box's icon and margins, and no wider than a comfortable line.
constexpr int WidestLine = 420;  // px

int LineWidth(const QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() / 2 - 100 : WidestLine;
    return std::max(100, std::min(WidestLine, room));
}

void Report(QWidget* parent, const QString& message)
{
    // Marks the box as open for as long as the reporter runs, however it ends.
    struct OpenScope
    {
        OpenScope() { open = true; }
        ~OpenScope() { open = false; }
    } scope;
    const QString text = BoxText(message);
    if (const Reporter& reporter = CurrentReporter())
        reporter(parent, text);
    else
        ShowCritical(parent, text);
}

}  // namespace

QString BoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowCritical(QWidget* parent, const QString& text)
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        Isolated(Elided(text)), QMessageBox::Ok, parent);
        // The message carries the user's own text: shown as typed, never
        // read as markup.
        box.setTextFormat(Qt::PlainText);
        QFont font = box.font();
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == box.text())
                font = label->font();
        box.setText(Wrapped(box.text(), font, LineWidth(parent)));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    // Not every window system hands the activation back when the box goes
    // (an X server without a window manager does not).
    if (active) {
        active->activateWindow();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

Reporter SetReporter(Reporter reporter)
{
    return std::exchange(CurrentReporter(), std::move(reporter));
}

bool IsOpen()
{
    return open;
}

void Guard(QWidget* parent, const std::function<void()>& handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    Report(parent, message);
}

}  // namespace ErrorBox
