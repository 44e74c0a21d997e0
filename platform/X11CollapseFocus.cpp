// A window that bypasses the window manager and is taken off the screen for a
// moment (X has no window of height 0, so a window collapsed to it is unmapped)
// keeps the keyboard across that moment.
//
// Left alone, the X focus of an unmapped window reverts to the root. A window
// manager answers a focus on the root by focusing a window of its own: mutter
// focuses its no-focus window, and then ignores a focus change that another
// client makes right after its own request (it takes such an event for one
// older than its request). The window, focused again once it is back, then has
// the X focus while the compositor gives XWayland no keys; and as the X focus
// does not change when the user clicks into it, nothing mends that. So the
// window lets the focus go to nowhere itself, which window managers leave alone
// (mutter, wlroots and openbox alike), and takes it back once it is mapped.
#include "X11Windows.h"

#include "XcbConnection.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace X11Windows {

bool letGoOfKeyboardBeforeUnmap(QWidget *window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !window->internalWinId())
        return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
    // The server's focus, not Qt's: Qt learns of a focus it was just given only
    // when its event loop reads the FocusIn.
    auto *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = focus && focus->focus == xcb_window_t(window->internalWinId());
    std::free(focus);
    if (focused) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    return focused;
}

void takeKeyboardBack(QWidget *window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c || !window->internalWinId()) {
        window->activateWindow();
        return;
    }
    // Not Qt's activation: it waits for the map to be reported and then asks with
    // the time of the last event Qt read, which may be older than the focus
    // change above, and the server ignores a focus request older than the last
    // change. The map request went out before this one, so the window is
    // viewable when the server gets here.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->internalWinId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

}
