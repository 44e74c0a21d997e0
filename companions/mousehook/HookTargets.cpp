/*
 * Finds this process's top-level windows by their _NET_WM_PID property and sends each of them the
 * top-edge client message. send() reads the list through current(), which first rebuilds the
 * cached list when markChanged() was called or the list is older than TargetListMaxAge, so callers
 * need no order of calls. rebuild() looks at the root's children and one level inside each one,
 * and isOurs() compares the property with getpid().
 */
#include "HookTargets.h"

#include "MouseHookConstants.h"

#include <X11/Xatom.h>
#include <unistd.h>

namespace mousehook {

HookTargets::HookTargets(Display *display, Window root)
    : m_display(display),
      m_root(root),
      m_messageType(XInternAtom(display, MessageName, False)),
      m_pidProperty(XInternAtom(display, "_NET_WM_PID", False)),
      m_pid(static_cast<long>(getpid()))
{
}

void HookTargets::send(int count)
{
    if (count <= 0)
        return;
    for (Window window : current()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_messageType;
        event.xclient.format = 32;
        event.xclient.data.l[0] = TopEdgeEventCode;
        event.xclient.data.l[1] = 0;
        // One event per message, so a batch worth 3 messages sends 3 identical events to every
        // window in the list.
        for (int i = 0; i < count; ++i)
            XSendEvent(m_display, window, False, NoEventMask, &event);
    }
    // Flushes so that the messages go out now rather than waiting for the next request.
    XFlush(m_display);
}

const std::vector<Window> &HookTargets::current()
{
    if (m_changed || std::chrono::steady_clock::now() - m_builtAt > TargetListMaxAge)
        rebuild();
    return m_windows;
}

// Unmanaged windows (the bar) are children of the root; managed ones sit one
// level down, inside the window manager's frame. The frame itself belongs to
// the window manager and is never a receiver.
void HookTargets::rebuild()
{
    m_windows.clear();
    // The flag and time are set before the queries run, so a failed XQueryTree leaves an empty
    // list until the next change or until the age runs out.
    m_changed = false;
    m_builtAt = std::chrono::steady_clock::now();
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        if (isOurs(children[i])) {
            m_windows.push_back(children[i]);
            continue;
        }
        Window *inner = nullptr;
        unsigned int innerCount = 0;
        if (!XQueryTree(m_display, children[i], &rootReturn, &parent, &inner, &innerCount))
            continue; // gone since the root was listed
        for (unsigned int j = 0; j < innerCount; ++j) {
            if (isOurs(inner[j]))
                m_windows.push_back(inner[j]);
        }
        if (inner)
            XFree(inner);
    }
    if (children)
        XFree(children);
}

bool HookTargets::isOurs(Window window) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(m_display, window, m_pidProperty, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) != Success)
        return false;
    // Anything other than exactly one 32-bit CARDINAL counts as foreign, including a window
    // without the property, which comes back with type None.
    const bool ours = type == XA_CARDINAL && format == 32 && items == 1
        && *reinterpret_cast<long *>(data) == m_pid;
    if (data)
        XFree(data);
    return ours;
}

} // namespace mousehook
