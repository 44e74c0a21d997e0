#pragma once
// Whether the pointer is over a window of XWayland's at all. In a Wayland
// session X clients learn nothing of the pointer while it is over a native
// Wayland window or the desktop: XQueryPointer keeps the last place XWayland
// saw it. When the pointer leaves XWayland's last surface, XWayland puts it on
// the root window (which is no surface of its own there), and the root gets an
// EnterNotify from an inferior; when it comes back onto a window, a
// LeaveNotify towards one. Those two events are followed here, on Qt's
// connection, so nothing is asked while the pointer rests.
#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

class XWaylandPointerPresence : public QAbstractNativeEventFilter {
public:
    // Null unless the program's X server is XWayland.
    static XWaylandPointerPresence *startIfXWayland();
    ~XWaylandPointerPresence() override;

    bool overXWayland() const { return m_over; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

private:
    XWaylandPointerPresence(xcb_connection_t *connection, xcb_window_t root);

    xcb_window_t m_root;
    bool m_over = true;
};
