/*
 * Manages the transparent one-pixel-high windows laid over the top edge under XWayland. isXWayland
 * checks the RandR output names. The constructor picks a 32-bit TrueColor visual and a colormap
 * for it. setOwnWindows and ownWindowConfigured keep m_own, the root-coordinate rectangles of this
 * process's viewable windows. place passes those rectangles and the EdgeMap to edgeStripSpans,
 * then reuses, moves, creates or destroys windows so that m_strips matches m_spans index for
 * index. With no own windows there are no spans, so no strips. raise restacks them, and the
 * destructor destroys them.
 */
#include "EdgeStrip.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

namespace mousehook {

bool EdgeStrip::isXWayland(Display *display, Window root)
{
    int eventBase = 0, errorBase = 0;
    // Without RandR the display is reported as not XWayland.
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return false;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return false;
    bool xwayland = false;
    for (int i = 0; i < resources->noutput && !xwayland; ++i) {
        if (XRROutputInfo *output = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
            // Comparing 8 characters matches any name that starts with XWAYLAND, such as
            // XWAYLAND0.
            xwayland = std::strncmp(output->name, "XWAYLAND", 8) == 0;
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return xwayland;
}

EdgeStrip::EdgeStrip(Display *display, Window root) : m_display(display), m_root(root)
{
    XVisualInfo info{};
    // Without such a visual m_visual stays null and place does nothing; X needs a colormap of the
    // window's own visual when it differs from the root's.
    if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
        m_visual = info.visual;
        m_colormap = XCreateColormap(display, root, m_visual, AllocNone);
    }
}

EdgeStrip::~EdgeStrip()
{
    for (Window strip : m_strips)
        XDestroyWindow(m_display, strip);
    if (m_colormap)
        XFreeColormap(m_display, m_colormap);
    // XSync waits until the server has handled the destroys before the destructor returns.
    XSync(m_display, False);
}

void EdgeStrip::setOwnWindows(const std::vector<Window> &windows)
{
    m_own.clear();
    for (Window window : windows) {
        XWindowAttributes attributes{};
        Window child = 0;
        int x = 0, y = 0;
        // Only viewable windows are kept; windows skipped here are not tracked by
        // ownWindowConfigured until the next call.
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable
            || !XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child))
            continue; // unmapped, or gone meanwhile
        // (0,0) inside the window is translated to root coordinates; subtracting the border width
        // gives the outer corner.
        m_own[window] = {x - attributes.border_width, y - attributes.border_width, attributes.width,
                         attributes.height};
    }
}

bool EdgeStrip::ownWindowConfigured(Window window, int x, int y, int width, int height)
{
    auto it = m_own.find(window);
    if (it == m_own.end())
        return false;
    it->second = {x, y, width, height};
    return true;
}

bool EdgeStrip::isStrip(Window window) const
{
    for (Window strip : m_strips)
        if (strip == window)
            return true;
    return false;
}

void EdgeStrip::place(const EdgeMap &edges)
{
    if (!m_visual)
        return; // no 32-bit visual: a strip could not be invisible
    std::vector<WindowRect> own;
    for (const auto &[window, rect] : m_own)
        own.push_back(rect);
    std::vector<RowSpan> spans = edgeStripSpans(edges, own);
    // Unchanged spans send no requests at all.
    if (spans == m_spans)
        return;
    // Reuse the windows there are, move them, and make or drop the difference.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i < m_strips.size()) {
            // Strips are always 1 pixel high, at the span's row.
            XMoveResizeWindow(m_display, m_strips[i], spans[i].x, spans[i].y, unsigned(spans[i].width), 1);
        } else {
            m_strips.push_back(create(spans[i]));
        }
    }
    // Surplus strips are destroyed from the end, keeping the index match with spans.
    while (m_strips.size() > spans.size()) {
        XDestroyWindow(m_display, m_strips.back());
        m_strips.pop_back();
    }
    m_spans = std::move(spans);
    // Flushes the requests without waiting for a reply.
    XFlush(m_display);
}

void EdgeStrip::raise()
{
    for (Window strip : m_strips)
        XRaiseWindow(m_display, strip);
    // The flush is skipped when no raise was queued.
    if (!m_strips.empty())
        XFlush(m_display);
}

Window EdgeStrip::create(const RowSpan &span)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // In a 32-bit ARGB visual, pixel 0 has alpha 0.
    attributes.background_pixel = 0; // ARGB 0: fully transparent
    // A border pixel is given too, since the window's visual differs from its parent's.
    attributes.border_pixel = 0;
    attributes.colormap = m_colormap;
    // The pointer coming onto the strip from outside XWayland's view.
    attributes.event_mask = EnterWindowMask;
    // Depth 32 matches m_visual, and the border width is 0.
    const Window strip = XCreateWindow(m_display, m_root, span.x, span.y, unsigned(span.width), 1, 0, 32,
                                       InputOutput, m_visual,
                                       CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                                       &attributes);

    XStoreName(m_display, strip, "MouseHook edge");
    XClassHint cls{const_cast<char *>("mousehook-edge"), const_cast<char *>("MouseHook")};
    XSetClassHint(m_display, strip, &cls);
    // Never the keyboard focus: no input hint, and a window type that
    // compositors do not focus when it is mapped or clicked.
    XWMHints hints{};
    hints.flags = InputHint;
    // An input hint of False asks window managers not to give the strip the keyboard focus.
    hints.input = False;
    XSetWMHints(m_display, strip, &hints);
    const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(m_display, strip, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&type), 1);
    const Atom states[] = {XInternAtom(m_display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(m_display, "_NET_WM_STATE_SKIP_PAGER", False),
                           XInternAtom(m_display, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(m_display, strip, XInternAtom(m_display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(states), 3);
    // Mapping it raised puts a new strip above other windows at once, before any raise call.
    XMapRaised(m_display, strip);
    return strip;
}

} // namespace mousehook
