#include "XWaylandKeyboard.h"

#include "XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

class KeyboardGrab : public QObject, public QAbstractNativeEventFilter {
public:
    static KeyboardGrab &instance()
    {
        static auto *grab = new KeyboardGrab;
        return *grab;
    }

    void activate(QWidget *window)
    {
        // A grabbing window has the keys already; asking again would only make
        // the window manager take a focus back that Qt would then let go.
        if (m_grabbing && m_window == window)
            return;
        if (m_grabbing)
            release();
        m_asked = window;
        const auto id = xcb_window_t(window->internalWinId());
        if (focusWindow() == id) {
            // Asking for a focus the window has changes nothing and tells the
            // compositor nothing. But a compositor may have missed the window
            // taking it: mutter watches a window that bypasses it only from
            // its map on, and a window that asks for the focus as it is mapped
            // can be quicker; mutter then gives XWayland's keyboard to nothing.
            // So the focus goes to nowhere and comes back, and the compositor
            // sees it arrive. Both at the server's time: Qt's activation asks
            // with the time of the last event it read, which the server would
            // find older than the first change, and ignore.
            xcb_connection_t *c = xcbConnection();
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
            xcb_flush(c);
        } else {
            window->activateWindow();
        }
        // The window manager answers at once; a focus lost later is the user's doing.
        m_answerTime.start();
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_FOCUS_OUT && m_asked) {
            // The window that asked loses the focus again at once, not through a grab.
            auto *out = reinterpret_cast<xcb_focus_out_event_t *>(event);
            if (out->event == xcb_window_t(m_asked->internalWinId()) && out->mode == XCB_NOTIFY_MODE_NORMAL
                && focusIsNowhere())
                grab(m_asked);
        } else if (kind == XCB_FOCUS_IN && m_grabbing && m_window
                   && reinterpret_cast<xcb_focus_in_event_t *>(event)->event == m_root) {
            // The focus moved somewhere under the root: let go unless it is
            // nowhere (the grab's own focus events) or the grabbing window.
            const xcb_window_t to = focusWindow();
            if (to != XCB_NONE && to != XCB_INPUT_FOCUS_POINTER_ROOT && to != xcb_window_t(m_window->internalWinId()))
                release();
        }
        return false;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!m_grabbing || object != m_window)
            return false;
        if (event->type() == QEvent::Hide || (event->type() == QEvent::Move && offScreen(m_window)))
            release();
        return false;
    }

private:
    KeyboardGrab()
    {
        m_answerTime.setSingleShot(true);
        m_answerTime.setInterval(500);
        connect(&m_answerTime, &QTimer::timeout, this, [this] { m_asked = nullptr; });
        xcb_connection_t *c = xcbConnection();
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // Add to, never replace, the events Qt already receives from the root.
        auto *attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_root), nullptr);
        const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_FOCUS_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        qGuiApp->installNativeEventFilter(this);
    }

    static bool offScreen(const QWidget *window)
    {
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen->geometry().intersects(window->frameGeometry()))
                return false;
        return true;
    }

    static xcb_window_t focusWindow()
    {
        xcb_connection_t *c = xcbConnection();
        auto *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t to = focus ? focus->focus : xcb_window_t(XCB_NONE);
        std::free(focus);
        return to;
    }

    static bool focusIsNowhere()
    {
        const xcb_window_t to = focusWindow();
        return to == XCB_NONE || to == XCB_INPUT_FOCUS_POINTER_ROOT;
    }

    void grab(QWidget *window)
    {
        xcb_connection_t *c = xcbConnection();
        m_asked = nullptr;
        m_window = window;
        m_grabbing = true;
        window->installEventFilter(this);
        // Not Qt's own grab, which would hand every key to the window itself
        // rather than to its focus widget (the page's field).
        xcb_grab_keyboard(c, 0, xcb_window_t(window->internalWinId()), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC);
        xcb_flush(c);
    }

    void release()
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = nullptr;
        m_grabbing = false;
        if (xcb_connection_t *c = xcbConnection()) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }

    xcb_window_t m_root = XCB_WINDOW_NONE;
    QPointer<QWidget> m_asked;  // asked for the focus just now
    QTimer m_answerTime;
    QPointer<QWidget> m_window; // grabbing the keyboard
    bool m_grabbing = false;
};

}

namespace XWaylandKeyboard {

void activate(QWidget *window)
{
    if (xcbConnection())
        KeyboardGrab::instance().activate(window);
}

}
