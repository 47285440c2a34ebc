// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where an error that leaves a command is caught and shown.
//
// Every handler of the window runs inside Guard. An exception ends the
// handler where it was thrown (what it had done stays done) and its message
// goes to the reporter, by default a modal error box: Critical icon, one OK
// button, the application title as caption. Tests replace the reporter to see
// the messages without a person to close the box.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace window::error_box {

// The text the box shows for an error message: the message with a full stop
// added when its last character sorts after "." (code points).
// Examples: "Floating point overflow" -> "Floating point overflow.";
// "Done." and "(see above)" stay as they are.
QString BoxText(const QString& message);

// Shows text and returns when the user has closed the box. Boxes are
// application-modal, so the caller's window takes no input meanwhile.
using Reporter = std::function<void(QWidget* parent, const QString& text)>;

// The standard box: QMessageBox, Critical icon, one OK button, caption
// QCoreApplication::applicationName(), application-modal, over parent.
// The box reads left to right with a quoted field text isolated in it
// (U+200E at the start, the field text between U+2066 and U+2069), and its
// lines are broken to a width that fits the screen, inside a long unbroken
// run too (U+2028 between them). The whole text shows wherever all its lines
// fit the screen's height; a longer one shows its first and last lines
// around a line "…". A screen reader reads the shown text without the marks
// and the breaks: the label's accessible name, and the box's accessible
// value and description.
void ShowCritical(QWidget* parent, const QString& text);

// Installs reporter (an empty one restores ShowCritical); returns the one
// it replaces.
Reporter SetReporter(Reporter reporter);

// True while a reporter is showing an error.
bool IsOpen();

// Runs handler; if it throws, reports BoxText(what()) and returns normally,
// so no exception reaches the event loop.
void Guard(QWidget* parent, const std::function<void()>& handler);

}  // namespace window::error_box
