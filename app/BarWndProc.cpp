#include "BarWndProc.h"

#include "HookCommon.h"

#include <QWidget>

BarWndProc::BarWndProc(QWidget &bar, std::function<void(std::uint8_t)> handleHookMessage)
    : ClientMessageFilter(HookMessageId,
                          [this](std::uint32_t window, std::uint32_t firstWord) { hookMessageTo(window, firstWord); }),
      m_bar(bar), m_handleHookMessage(std::move(handleHookMessage))
{
}

void BarWndProc::hookMessageTo(std::uint32_t window, std::uint32_t firstWord) const
{
    // The library sends to every top-level window of the program; only the
    // bar's count. The bar's X window is read for each message: a window
    // holding a browser gets a new native window when it is first shown.
    if (window == std::uint32_t(m_bar.internalWinId()))
        m_handleHookMessage(std::uint8_t(firstWord & 0xffu));
}
