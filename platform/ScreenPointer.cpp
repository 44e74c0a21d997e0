/*
 * Reads the pointer position and the primary screen's width through Qt; under XWayland a presence
 * tracker withholds the position while the pointer is away.
 */
#include "ScreenPointer.h"

#include "XWaylandPointerPresence.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QtScreenPointer::QtScreenPointer() : m_presence(XWaylandPointerPresence::startIfXWayland()) {}

QtScreenPointer::~QtScreenPointer() = default;

std::optional<QPoint> QtScreenPointer::cursorPos() const
{
    // Outside XWayland there is no tracker, so Qt's position always stands.
    if (m_presence && !m_presence->overXWayland())
        return std::nullopt;
    return QCursor::pos();
}

int QtScreenPointer::primaryScreenWidth() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}
