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

void Report(QWidget* parent, const QString& message)
{
    // Marks the box as open for as long as the reporter runs, however it ends.
    struct OpenScope {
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
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                        QMessageBox::Ok, parent);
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
