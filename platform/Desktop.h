#pragma once
// The desktop facilities that the windows use, handed to them at creation so
// that tests can give fakes.
#include "Browser.h"

#include <functional>
#include <memory>

class QWidget;
class ErrorReporter;
class InstanceGuardDesktop;
class Shell;
class ScreenPointer;

// Makes a browser whose widget is a child of parent.
using BrowserFactory = std::function<std::unique_ptr<Browser>(QWidget *parent)>;

struct Desktop {
    Shell *shell = nullptr;
    ScreenPointer *screen = nullptr;
    BrowserFactory newBrowser;
    // Where a failing handler's message goes: every window and browser guards
    // its handlers with this one reporter.
    ErrorReporter *reporter = nullptr;
    // What the bar's single-instance guard does when an earlier copy runs.
    InstanceGuardDesktop *instanceGuard = nullptr;
};
