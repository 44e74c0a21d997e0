#pragma once
// Zorvel is an X11 program in every session: under Wayland it runs through
// XWayland. A native Wayland window cannot stand at a given place, let alone
// above the screen, so Qt's own choice of platform is overruled.
#include <string>

namespace X11Platform {

// Makes Qt use its X11 platform (xcb) whatever QT_QPA_PLATFORM, XDG_SESSION_TYPE
// or WAYLAND_DISPLAY say, on the display that DISPLAY names, which the hook
// library opens as well. To be called before the application object exists.
// False, with one line saying what is missing, when no X display can be opened.
bool select(std::string &problem);

}
