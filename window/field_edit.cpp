// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/field_edit.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <limits>

namespace window {

FieldEdit::FieldEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
}

void FieldEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Back from the field's own context menu the user's selection stays.
    if (event->reason() != Qt::PopupFocusReason)
        selectAll();
    // Qt gives the focus before it delivers the press that caused it; that
    // press would put the caret under the pointer and drop the selection.
    focusClick_ = event->reason() == Qt::MouseFocusReason;
}

void FieldEdit::mousePressEvent(QMouseEvent* event)
{
    if (focusClick_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    focusClick_ = false;
    QLineEdit::mousePressEvent(event);
}

void FieldEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (focusClick_) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (focusClick_) {
        focusClick_ = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace window
