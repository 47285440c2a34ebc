// SPDX-License-Identifier: GPL-3.0-or-later
// The window's edit field: a QLineEdit without a length limit that selects its
// whole text whenever it receives the focus, by keyboard or by mouse (but not
// when the focus comes back from its context menu).
#pragma once

#include <QLineEdit>

namespace window {

class FieldEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FieldEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Set while the click that brought the focus is held down, so that the
    // press and the small moves of that click keep the whole text selected.
    bool focusClick_ = false;
};

}  // namespace window
