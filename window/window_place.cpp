// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/window_place.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

namespace window {

#define POPULATION_HAS_XCB 1
#endif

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

FrameWatch::FrameWatch(QWidget* window, std::function<void()> changed)
    : window_(window)
    , changed_(std::move(changed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef POPULATION_HAS_XCB
    if (eventType != "xcb_generic_event_t" || !window_ || !window_->windowHandle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t about = XCB_WINDOW_NONE;
    switch (event->response_type & ~0x80) {
    case XCB_REPARENT_NOTIFY:
        about = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
        break;
    case XCB_CONFIGURE_NOTIFY:
        about = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        break;
    case XCB_PROPERTY_NOTIFY:
        // Any property, _NET_FRAME_EXTENTS among them: telling them apart
        // would need the atom's number from the server, and a look at the
        // frame costs next to nothing.
        about = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
        break;
    default:
        return false;
    }
    if (about != static_cast<xcb_window_t>(window_->windowHandle()->winId()))
        return false;
    // Qt takes the event in after this filter; the frame is read once it has.
    QMetaObject::invokeMethod(
        window_.data(),
        [window = window_, changed = changed_] {
            if (window)
                changed();
        },
        Qt::QueuedConnection);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

}  // namespace window
