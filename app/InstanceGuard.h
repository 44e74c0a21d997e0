#pragma once
// The bar's single-instance component. When an earlier copy of the program
// held the instance lock as this one started, it tells the user so, brings
// the earlier copy's bar forward and asks the program to end. It acts once,
// after the bar's components exist and before the bar's FormCreate, which
// still runs to its end; the event loop then shows the bar and stops.
#include "InstanceGuardDesktop.h"

#include <QString>

#include <memory>

class QMessageBox;

// The guard's acts on the real desktop: the default message box, the earlier
// copy's bar brought forward, a quit request to this program's event loop.
class DesktopInstanceGuard : public InstanceGuardDesktop {
public:
    void showAlreadyStarted(const QString &title) override;
    void activateEarlierCopy(const QString &title) override;
    void requestQuit() override;
};

// The previous-instance flag: set once at program start from the instance
// lock, read once by the guard.
extern bool PreviousInstance;

class InstanceGuard {
public:
    enum Mode {
        oiDefaultMessage, // tell the user with the default message, then bring the earlier copy forward
    };

    // Acts on the previous-instance flag, with the application's title, on the
    // desktop the bar was handed.
    void act(InstanceGuardDesktop &desktop) const;

    bool Enabled = true;
    Mode mode = oiDefaultMessage;
};

// The default message: modal, "Information", one OK that Enter and Esc both press.
std::unique_ptr<QMessageBox> makeAlreadyStartedBox(const QString &title);

// Posts a request to end the program's event loop. It is kept until that loop
// runs: processing events before it starts does not lose it.
void postQuitRequest();
