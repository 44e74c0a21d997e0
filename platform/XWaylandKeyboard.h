#pragma once
// Typing into an unmanaged window (the bar, the account window) under
// XWayland. On X11 such a window takes the keyboard focus when it asks for it,
// and so it does under mutter. wlroots compositors (sway) put the focus back
// where they had it (nowhere, for a window they do not manage) and leave alone
// only changes that come from a keyboard grab. So there the window clicked into
// grabs the keyboard, the way X11 launchers and menus take it.
class QWidget;

namespace XWaylandKeyboard {

// Asks for the focus for the window; should the window manager take it back
// to nowhere, the window grabs the keyboard. Keys then go
// to it (to Qt's focus widget in it) until it hides, stands wholly off the
// screen (the parked bar), or the focus is given to another window (the user
// clicked an ordinary window, a dialog of ours among them). The compositor
// sends keys to XWayland only while one of its windows has the keyboard, so
// other programs' keys are never taken.
void activate(QWidget *window);

}
