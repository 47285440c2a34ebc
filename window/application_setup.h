// SPDX-License-Identifier: GPL-3.0-or-later
// What the program sets up on its application object before the window
// exists: the title it shows on its error boxes and the fonts it falls back on.
#pragma once

#include <QString>
#include <QStringView>

// The title for a program file name: the name up to its first ".", its first
// character kept as it is and every further letter in lower case.
// Examples: "Population" -> "Population", "POPULATION.EXE" -> "Population",
// "pop.tar.gz" -> "pop".
QString ApplicationTitle(QStringView programFileName);

// Sets the application name to the title of the running program's file, and
// maps the layout's font, "MS Sans Serif", to installed faces with Cyrillic
// glyphs and similar metrics. Call once, after the QApplication exists and
// before any window is created.
void SetUpApplication();
