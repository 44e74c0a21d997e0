// The hook's invisible strips on the top edge under XWayland (see
// EdgeStripLayout.h for where they go). Each is a 1-px high, override-redirect
// InputOutput window with a 32-bit ARGB visual, fully transparent: invisible,
// yet a Wayland surface of XWayland's, so the pointer over it is XWayland's
// and so are the raw motion events of a push. (An InputOnly window has no
// surface and gets nothing.) They never take the keyboard focus, stay out of
// taskbars and pagers, and are raised again when an ordinary window is mapped
// or restacked.
#pragma once

#include "EdgeMap.h"
#include "EdgeStripLayout.h"

#include <X11/Xlib.h>

#include <map>
#include <vector>

namespace mousehook {

class EdgeStrip {
public:
    // True under XWayland, told by its RandR outputs' names (XWAYLAND0, ...).
    static bool isXWayland(Display *display, Window root);

    EdgeStrip(Display *display, Window root);
    // Destroys the strips.
    ~EdgeStrip();

    EdgeStrip(const EdgeStrip &) = delete;
    EdgeStrip &operator=(const EdgeStrip &) = delete;

    // This process's top-level windows are now these (mapped or not); their
    // places are read once here and then followed by ownWindowConfigured.
    void setOwnWindows(const std::vector<Window> &windows);
    // A window's new place (a ConfigureNotify under the root); true when it is one of ours.
    bool ownWindowConfigured(Window window, int x, int y, int width, int height);
    bool isStrip(Window window) const;

    // Puts the strips where the monitors and our windows want them now.
    void place(const EdgeMap &edges);
    // Above ordinary windows again, after one was mapped or restacked.
    void raise();

private:
    Window create(const RowSpan &span);

    Display *m_display;
    Window m_root;
    Visual *m_visual = nullptr;
    Colormap m_colormap = 0;
    std::map<Window, WindowRect> m_own; // mapped ones only
    std::vector<RowSpan> m_spans;
    std::vector<Window> m_strips; // one per span, in the same order
};

} // namespace mousehook
