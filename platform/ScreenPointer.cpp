#include "ScreenPointer.h"

#include "XWaylandPointerPresence.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QtScreenPointer::QtScreenPointer() : m_presence(XWaylandPointerPresence::StartIfXWayland()) {}

QtScreenPointer::~QtScreenPointer() = default;

std::optional<QPoint> QtScreenPointer::CursorPos() const
{
    if (m_presence && !m_presence->OverXWayland())
        return std::nullopt;
    return QCursor::pos();
}

int QtScreenPointer::PrimaryScreenWidth() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}
