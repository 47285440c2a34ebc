// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_place.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The start of a span of length size within [first, first + room): kept
// where it fits, moved in just enough where it does not, and at first where
// it is longer than the room.
int FittedStart(int start, int size, int first, int room)
{
    return std::max(first, std::min(start, first + room - size));
}

}  // namespace

QPoint FittedPlace(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame.topLeft();
    return {FittedStart(frame.left(), frame.width(), available.left(), available.width()),
            FittedStart(frame.top(), frame.height(), available.top(), available.height())};
}

QSize FittedSize(const QSize& size, const QRect& available)
{
    return available.isEmpty() ? size : size.boundedTo(available.size());
}

QPoint PlaceOnScreen(const QRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FittedPlace(frame, screen->availableGeometry()) : frame.topLeft();
}
