#pragma once
// Typing into an unmanaged window (the bar, the account window) under
// XWayland. On X11 such a window takes the keyboard focus when it asks for it.
// Under XWayland the compositor's window manager puts the focus back where it
// had it (nowhere, for a window it does not manage), and only changes that come
// from a keyboard grab are left alone. So there the window clicked into grabs
// the keyboard, the way X11 launchers and menus take it.
class QWidget;

namespace XWaylandKeyboard {

// Keys go to this window (to Qt's focus widget in it) until it hides, stands
// wholly off the screen (the parked bar), or the input focus is given to
// another window (the user clicked an ordinary window, a dialog of ours
// among them). The compositor sends keys to XWayland only while one of its
// windows has the keyboard, so other programs' keys are never taken.
void TakeFor(QWidget *window);

}
