#pragma once
// Sees every X event the program receives before Qt does and picks out the
// client messages of one registered type, format 32, as another program sends
// them to the program's windows.
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class ClientMessageFilter : public QAbstractNativeEventFilter {
public:
    // The window a message was sent to and the first 32-bit word of its data.
    using Handler = std::function<void(std::uint32_t window, std::uint32_t firstWord)>;

    // Installs itself on the application for as long as it lives. The type is
    // read at every event, so that it may be registered later; 0 (None) matches
    // nothing.
    ClientMessageFilter(const std::uint32_t &messageType, Handler handler);
    ~ClientMessageFilter() override;
    ClientMessageFilter(const ClientMessageFilter &) = delete;
    ClientMessageFilter &operator=(const ClientMessageFilter &) = delete;

    // Every other event takes its ordinary course. A message of the type is
    // handed on and consumed, whichever window it was sent to: Qt has no use
    // for a type it did not register and would only log each one as unknown.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    const std::uint32_t &m_messageType;
    Handler m_handler;
};
