/*
 * Holds the hook message's X atom, interned once when a connection exists.
 */
#include "HookCommon.h"

#include "HookMessage.h"
#include "XcbConnection.h"

std::uint32_t HookMessageId = 0;

void registerHookMessage()
{
    if (xcb_connection_t *connection = xcbConnection())
        HookMessageId = xcbAtom(connection, HookMessage::Name);
}
