#pragma once
// What the bar's single-instance guard does on the desktop when an earlier
// copy of the program runs; the program hands the real one over in its
// Desktop, tests a recorder.
#include <QString>

class InstanceGuardDesktop {
public:
    virtual ~InstanceGuardDesktop() = default;
    // Shows the "already started" box and returns once it is closed, however.
    virtual void showAlreadyStarted(const QString &title) = 0;
    // Raises and focuses the earlier copy's bar; nothing when there is none.
    virtual void activateEarlierCopy(const QString &title) = 0;
    // Asks the program's event loop to stop as soon as it runs.
    virtual void requestQuit() = 0;
};
