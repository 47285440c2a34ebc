// SPDX-License-Identifier: GPL-3.0-or-later
// What the program sets up on its application object before the window
// exists: the title it shows on its error boxes, the faces its fonts are
// drawn in, its fixed light colours, the Russian texts of Qt's own controls
// and the window icon.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringView>

namespace window {

// Starts reading the system's font configuration on a thread of its own, so
// that it goes on while the application object connects to the window
// system and loads its plug-ins; SetUpApplication() waits for it. Call it
// first, before the QApplication exists.
void StartReadingFontConfiguration();

// The title for a program file name: the name up to its first ".", its first
// character kept as it is and every further letter in lower case.
// Examples: "Population" -> "Population", "POPULATION.EXE" -> "Population",
// "pop.tar.gz" -> "pop".
QString ApplicationTitle(QStringView programFileName);

// The colours of the window and of every control and box it opens: black
// text on white fields, a light grey button face, whatever the desktop's
// theme. Every role of every colour group is set, so nothing is left for a
// theme or a style to fill in.
QPalette LightPalette();

// Sets the application name to the title of the running program's file;
// has the layout's font, "MS Sans Serif", and the charts' "Arial" drawn in
// Liberation Sans (Arial's metrics, Cyrillic glyphs; DejaVu Sans for the
// layout's where it is missing), each found at its first use, and makes the
// layout's font the application's default; sets LightPalette() as the
// application's palette, installs the Russian translation of the Qt texts
// the window shows (the edit fields' context menu, the error box's button)
// and sets the program's icon on every window. Call once, after the
// QApplication exists and before any window is created.
void SetUpApplication();

}  // namespace window
