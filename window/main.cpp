// SPDX-License-Identifier: GPL-3.0-or-later
// Population: one window, Form1, until the user closes it.
#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/extended_arithmetic_check.h"
#include "window/Unit1.h"
#include "window/application_setup.h"

namespace {

void PrintNoDisplay()
{
    std::fputs("Population: no display found: the program shows a window and needs a graphical\n"
               "session (neither DISPLAY nor WAYLAND_DISPLAY is set, or it cannot be opened).\n"
               "To run it without a screen, start it inside a virtual X server:\n"
               "  xvfb-run -a -s '-screen 0 1400x900x24' Population\n",
               stderr);
}

// While the application object is made: Qt ends a program whose window
// system cannot be reached with an abort, telling the user to reinstall.
// Its own message is kept; the program then says what is missing and ends
// with status 1.
void OnStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) {
        PrintNoDisplay();
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        PrintNoDisplay();
        return 1;
    }
    window::StartReadingFontConfiguration();
    const QtMessageHandler standard = qInstallMessageHandler(OnStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(standard);

    window::SetUpApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral(POPULATION_APP_ID));

    // After Qt and its plug-ins are loaded: any of them could have changed
    // the floating-point unit's settings, and every figure depends on them.
    // Started from a menu there is no terminal, so the message is shown too.
    if (const std::string wrong = model::CheckExtendedArithmetic(); !wrong.empty()) {
        std::fprintf(stderr, "Population: %s\n", wrong.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Population"), QString::fromStdString(wrong));
        return 1;
    }

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
