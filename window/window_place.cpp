// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/window_place.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// X11 is where a window manager frames the window after Qt has placed it.
#include <xcb/xcb.h>

namespace window {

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

FrameWatch::FrameWatch(QWidget* window, std::function<void(bool moved)> changed)
    : window_(window)
    , changed_(std::move(changed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !window_ || !window_->windowHandle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t about = XCB_WINDOW_NONE;
    bool moved = true;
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
        moved = false;
        break;
    default:
        return false;
    }
    if (about != static_cast<xcb_window_t>(window_->windowHandle()->winId()))
        return false;
    // Qt takes the event in after this filter; the frame is read once it has.
    QMetaObject::invokeMethod(
        window_.data(),
        [window = window_, changed = changed_, moved] {
            if (window)
                changed(moved);
        },
        Qt::QueuedConnection);
    return false;
}

QMargins FrameWatch::statedFrame() const
{
    if (!window_ || !window_->windowHandle())
        return {};
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    static constexpr char Name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof Name - 1, Name), nullptr);
    if (!atom)
        return {};
    const xcb_atom_t extents = atom->atom;
    std::free(atom);
    if (extents == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window_->windowHandle()->winId()),
                         extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    if (!reply)
        return {};
    QMargins frame;
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        std::uint32_t v[4];  // left, right, top, bottom
        std::memcpy(v, xcb_get_property_value(reply), sizeof v);
        frame = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                         static_cast<int>(v[3]));
    }
    std::free(reply);
    return frame;
}

}  // namespace window
