#pragma once
// The updater's bare name is found beside the program, in the current
// directory or along PATH.
#include "UpdaterSwitches.h"

#include <QString>

class QWidget;
class Shell;

// Starts the updater through the shell's "open", never waiting for it and
// never looking at the outcome: a missing updater changes nothing.
void LaunchUpdater(Shell &shell, QWidget *owner, const QString &file, const QString &switchText);

// The updater that Check Now starts: the current directory followed directly
// by "/updater" (at the root that gives two slashes, passed on as it is).
QString checkNowUpdaterPath();
