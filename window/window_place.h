// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window with a stored place opens: at that place whenever it fits
// the screen, otherwise moved just enough to fit.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

namespace window {

// The top-left corner for a window whose frame is stored as frame, on a
// screen whose available area (without panels and docks) is available. The
// stored place when the whole frame lies inside; otherwise each coordinate
// moves by the least that brings the frame inside, and where the frame is
// larger than the area, its top-left corner goes to the area's, so the title
// bar and the first controls stay reachable.
// Examples, on 0,0 1920×1080: 503,61 841×660 stays at 503,61; on 0,0
// 1200×800: 503,61 841×660 moves to 359,61.
QPoint FittedPlace(const QRect& frame, const QRect& available);

// The size, no larger than the available area in either direction (the
// size itself where the area is empty).
// Example: 841×660 on 1024×600 gives 841×600.
QSize FittedSize(const QSize& size, const QRect& available);

// FittedPlace for frame on the available area of the screen that holds its
// top-left corner, or of the primary screen when none does.
QPoint PlaceOnScreen(const QRect& frame);

// Calls changed, soon after, each time the window system may have set or
// changed the frame it draws around window. Qt learns the frame only when a
// window manager has framed the window, which can happen after the window's
// show, move and resize events, with nothing telling the widget: on X11 the
// window manager reparents the window, sets _NET_FRAME_EXTENTS and sends a
// configure notice that need not move the window, and all three are watched
// here. changed learns whether the window system has reported where the
// window now is (a reparenting or configure notice) or only that a property
// changed. Elsewhere the frame comes with those events, and this watch stays
// silent.
class FrameWatch : public QAbstractNativeEventFilter
{
public:
    FrameWatch(QWidget* window, std::function<void(bool moved)> changed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The frame as the window manager states it (_NET_FRAME_EXTENTS), in
    // device pixels; null where it states none (no window manager, not yet
    // framed, not X11). Qt's own frameMargins() is worked out from where the
    // window sits in its frame, which is wrong while the window manager is
    // still putting it there.
    QMargins statedFrame() const;

private:
    QPointer<QWidget> window_;
    std::function<void(bool moved)> changed_;
};

}  // namespace window
