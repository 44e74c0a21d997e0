#pragma once
// The bar's window procedure: picks the hook library's messages to the bar out
// of the X events the program receives (ClientMessageFilter decodes them).
#include "ClientMessageFilter.h"

#include <cstdint>
#include <functional>

class QWidget;

class BarWndProc : public ClientMessageFilter {
public:
    // Filters for as long as it lives.
    BarWndProc(QWidget &bar, std::function<void(std::uint8_t code)> handleHookMessage);

private:
    // A hook message (type HookMessageId) to the bar's own X window hands the
    // low byte of its first word, the event code, to the handler. Hook messages
    // are consumed, also those the library sends to the program's other windows.
    void hookMessageTo(std::uint32_t window, std::uint32_t firstWord) const;

    QWidget &m_bar;
    std::function<void(std::uint8_t)> m_handleHookMessage;
};
