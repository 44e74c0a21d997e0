#include "XWaylandKeyboard.h"

#include "XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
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

    void take(QWidget *window)
    {
        xcb_connection_t *c = XcbConnection();
        if (!c || !window->internalWinId())
            return;
        if (m_window && m_window != window)
            m_window->removeEventFilter(this);
        m_window = window;
        window->installEventFilter(this);
        // Not Qt's own grab, which would hand every key to the window itself
        // rather than to its focus widget (the page's field).
        xcb_grab_keyboard(c, 0, xcb_window_t(window->internalWinId()), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC);
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!m_window || type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN
            || reinterpret_cast<xcb_focus_in_event_t *>(event)->event != m_root)
            return false;
        // The focus moved somewhere under the root: let go unless it is nowhere
        // (the grab's own focus events) or still the grabbing window.
        xcb_connection_t *c = XcbConnection();
        auto *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t to = focus ? focus->focus : xcb_window_t(XCB_NONE);
        std::free(focus);
        if (to != XCB_NONE && to != XCB_INPUT_FOCUS_POINTER_ROOT && to != xcb_window_t(m_window->internalWinId()))
            release();
        return false;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object != m_window)
            return false;
        if (event->type() == QEvent::Hide || (event->type() == QEvent::Move && offScreen(m_window)))
            release();
        return false;
    }

private:
    KeyboardGrab()
    {
        xcb_connection_t *c = XcbConnection();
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

    void release()
    {
        m_window->removeEventFilter(this);
        m_window = nullptr;
        if (xcb_connection_t *c = XcbConnection()) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }

    xcb_window_t m_root = XCB_WINDOW_NONE;
    QPointer<QWidget> m_window;
};

}

namespace XWaylandKeyboard {

void TakeFor(QWidget *window)
{
    if (XcbConnection())
        KeyboardGrab::instance().take(window);
}

}
