// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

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
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), Elided(text),
                        QMessageBox::Ok, parent);
        // The message carries the user's own text: shown as typed, never
        // read as markup.
        box.setTextFormat(Qt::PlainText);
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
