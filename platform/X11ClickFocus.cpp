// A click into a window of the program gives that window the keyboard before
// any key typed after the click is delivered.
//
// The program sets the focus itself when a click comes in (windows that bypass
// the window manager are never given it otherwise, and with no window manager
// running no window is). But it reads the click only when its event loop gets
// to it: keys typed meanwhile went to whichever window had the focus before,
// the bar when the user had just clicked a link there, and were lost. So each
// such window holds a synchronous passive grab on the pointer's buttons: a
// press in it freezes the server's pointer and keyboard, the keys wait in the
// server, and once the program has moved the focus it lets them go, in order,
// to the window clicked.
#include "X11Windows.h"

#include "XWaylandKeyboard.h"
#include "XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The parts of an XInput 2 device event (a button press) that are read here,
// as they lie in the event xcb hands over (its first 32 bytes are the wire's).
struct XiDeviceEventHead {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
};
constexpr std::uint16_t XiButtonPress = 4;

class ClickFocus : public QObject, public QAbstractNativeEventFilter {
public:
    static ClickFocus &instance()
    {
        static auto *focus = new ClickFocus;
        return *focus;
    }

    void watch(QWidget *window)
    {
        std::erase_if(m_windows, [](const QPointer<QWidget> &w) { return w.isNull(); });
        m_windows.push_back(window);
        window->installEventFilter(this);
        grabButtons(window);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const std::uint8_t kind = event->response_type & 0x7f;
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if (kind == XCB_BUTTON_PRESS) {
            auto *press = reinterpret_cast<xcb_button_press_event_t *>(event);
            window = press->event;
            time = press->time;
        } else if (kind == XCB_GE_GENERIC && m_xinputOpcode) {
            XiDeviceEventHead head;
            std::memcpy(&head, event, sizeof head);
            if (head.extension != m_xinputOpcode || head.eventType != XiButtonPress)
                return false;
            window = head.event;
            time = head.time;
        } else {
            return false;
        }
        xcb_connection_t *c = xcbConnection();
        if (QWidget *clicked = watched(window)) {
            // Under XWayland a compositor may take back the focus that a window which
            // bypasses the window manager sets itself; the keyboard layer then grabs it.
            if (xcbIsXWayland() && clicked->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
                XWaylandKeyboard::activate(clicked);
            else
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, time);
        }
        // Whichever press this is, a frozen grab of ours never outlives it.
        xcb_allow_events(c, XCB_ALLOW_ASYNC_BOTH, XCB_CURRENT_TIME);
        xcb_flush(c);
        return false;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // A window gets a native window of its own when first shown, and may get a new one later.
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            grabButtons(static_cast<QWidget *>(object));
        return false;
    }

private:
    ClickFocus()
    {
        xcb_connection_t *c = xcbConnection();
        if (!c)
            return;
        const char name[] = "XInputExtension";
        auto *reply = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        if (reply && reply->present)
            m_xinputOpcode = reply->major_opcode;
        std::free(reply);
        qGuiApp->installNativeEventFilter(this);
    }

    static void grabButtons(QWidget *window)
    {
        xcb_connection_t *c = xcbConnection();
        if (!c || !window->internalWinId())
            return;
        // Events still reach the program's windows as without the grab; only the
        // server waits with everything after the press until it is allowed on.
        xcb_grab_button(c, 1, xcb_window_t(window->internalWinId()),
                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                        XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_SYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                        XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
        xcb_flush(c);
    }

    QWidget *watched(xcb_window_t window) const
    {
        for (const QPointer<QWidget> &w : m_windows)
            if (w && w->internalWinId() && xcb_window_t(w->internalWinId()) == window)
                return w;
        return nullptr;
    }

    std::uint8_t m_xinputOpcode = 0;
    std::vector<QPointer<QWidget>> m_windows;
};

}

namespace X11Windows {

void focusOnClick(QWidget *window)
{
    if (available())
        ClickFocus::instance().watch(window);
}

}
