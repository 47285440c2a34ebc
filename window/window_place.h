// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window with a stored place opens: at that place whenever it fits
// the screen, otherwise moved just enough to fit.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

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
