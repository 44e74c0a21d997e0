#include "X11Platform.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace X11Platform {

bool select(std::string &problem)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    // Qt without a display aborts with a page of advice; one clear line is better.
    const char *name = std::getenv("DISPLAY");
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (connected)
        return true;
    problem = "zorvel needs an X display (an X11 session, or XWayland in a Wayland session): ";
    problem += name && *name ? std::string("cannot open ") + name : std::string("DISPLAY is not set");
    return false;
}

}
