#include "XWaylandPointerPresence.h"

#include "XcbConnection.h"

#include <QGuiApplication>

#include <cstdlib>

XWaylandPointerPresence *XWaylandPointerPresence::startIfXWayland()
{
    if (!xcbIsXWayland())
        return nullptr;
    xcb_connection_t *c = xcbConnection();
    return new XWaylandPointerPresence(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
}

XWaylandPointerPresence::XWaylandPointerPresence(xcb_connection_t *c, xcb_window_t root) : m_root(root)
{
    // Add to, never replace, the events Qt already receives from the root.
    auto *attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_ENTER_WINDOW
                               | XCB_EVENT_MASK_LEAVE_WINDOW;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Where the pointer is now: on the root itself means over no window.
    if (auto *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr)) {
        m_over = pointer->child != XCB_WINDOW_NONE;
        std::free(pointer);
    }
    qGuiApp->installNativeEventFilter(this);
}

XWaylandPointerPresence::~XWaylandPointerPresence()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool XWaylandPointerPresence::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_ENTER_NOTIFY && kind != XCB_LEAVE_NOTIFY)
        return false;
    // Enter and leave events share one layout.
    auto *crossing = reinterpret_cast<xcb_enter_notify_event_t *>(event);
    if (crossing->event != m_root || crossing->detail != XCB_NOTIFY_DETAIL_INFERIOR)
        return false;
    // Onto the root from a window: off XWayland's surfaces; off the root into one: back.
    m_over = kind == XCB_LEAVE_NOTIFY;
    return false;
}
