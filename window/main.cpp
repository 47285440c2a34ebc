// SPDX-License-Identifier: GPL-3.0-or-later
// Population: one window, Form1, until the user closes it.
#include <QApplication>

#include "Unit1.h"
#include "application_setup.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SetUpApplication();
#ifdef POPULATION_APP_ID
    QGuiApplication::setDesktopFileName(QStringLiteral(POPULATION_APP_ID));
#endif

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
