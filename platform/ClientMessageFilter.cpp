/*
 * Installs itself as an application-wide native filter on construction and removes itself on
 * destruction. It matches each raw xcb event against the referenced message type and calls the
 * handler with the target window and the first data word.
 */
#include "ClientMessageFilter.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

ClientMessageFilter::ClientMessageFilter(const std::uint32_t &messageType, Handler handler)
    : m_messageType(messageType), m_handler(std::move(handler))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

ClientMessageFilter::~ClientMessageFilter()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool ClientMessageFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks an event that another client sent.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // The type is read through the reference at each event; format 32 is required because only
    // then does data32 hold the words that were sent.
    if (m_messageType == XCB_ATOM_NONE || client->type != m_messageType || client->format != 32)
        return false;
    m_handler(client->window, client->data.data32[0]);
    return true;
}
