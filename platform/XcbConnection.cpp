/*
 * Reaches Qt's own X connection through its native interface, interns atoms on it by name, and
 * tells XWayland from a plain X server by the names Qt gives its screens.
 */
#include "XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

xcb_connection_t *xcbConnection()
{
    // Null before the application exists and on any platform other than xcb, so every caller
    // checks the connection first.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xcbAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    // A failed request leaves the reply null, and std::free of null does nothing.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

bool xcbIsXWayland()
{
    if (!xcbConnection())
        return false;
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String("XWAYLAND")))
            return true;
    return false;
}
