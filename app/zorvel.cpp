// The program entry: the application, the bar, the event loop.
#include "ApplicationTitle.h"
#include "ApplicationWindows.h"
#include "ErrorReporter.h"
#include "FileVersionStamp.h"
#include "HookCommon.h"
#include "InstanceGuard.h"
#include "InstanceLock.h"
#include "ScreenPointer.h"
#include "Shell.h"
#include "TForm1.h"
#include "WebEngineBrowser.h"
#include "X11Platform.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <string>

#include <unistd.h>

ZORVEL_FILE_VERSION_STAMP(ZORVEL_VERSION_MAJOR, ZORVEL_VERSION_MINOR, ZORVEL_VERSION_PATCH,
                          ZORVEL_VERSION_TWEAK)

int main(int argc, char *argv[])
{
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // X11 or XWayland, never a native Wayland window: see X11Platform.
    std::string noDisplay;
    if (!X11Platform::select(noDisplay)) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    // All pages of the web application share one renderer process: the bar,
    // an open dialog's two pages and an account window then cost a page each,
    // not a renderer each.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --process-per-site");
    // The pages are drawn in software and copied into each window: a few small
    // pages need no GPU, and a GL context for each window that shows a page
    // costs megabytes (about 11 MiB an account window with Mesa's software GL).
    // A user's own choice of scene-graph backend stands.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Before any window exists, so that the bar knows the hook message from its first event on.
    registerHookMessage();
    app.setApplicationName(applicationTitleFor(QCoreApplication::applicationFilePath()));
    // The emblem, from the preferences dialog's resources, is every window's icon.
    Q_INIT_RESOURCE(emblem);
    app.setWindowIcon(QIcon(QStringLiteral(":/settings/emblem.jpg")));
    // Only closing the bar ends the program; hidden dialogs stay until then.
    app.setQuitOnLastWindowClosed(false);
    // Held until the program ends, by a refused copy as well; an earlier copy
    // holding it already makes the bar's guard refuse this start.
    const InstanceLock instanceLock(instanceNameFor(QCoreApplication::applicationFilePath()));
    PreviousInstance = instanceLock.alreadyExisted();

    DesktopShell shell;
    QtScreenPointer screen;
    MessageBoxErrorReporter reporter;
    DesktopInstanceGuard instanceGuard;
    Desktop desktop{&shell, &screen,
                    [&reporter](QWidget *parent) -> std::unique_ptr<Browser> {
                        return std::make_unique<WebEngineBrowser>(reporter, parent);
                    },
                    &reporter, &instanceGuard};
    int result = 0;
    {
        TForm1 bar(desktop, MouseHookCalls{HookMouse, UnHookMouse});
        Form1 = &bar;
        bar.show();
        result = app.exec();
        ApplicationWindows::destroyAll();
        Form1 = nullptr;
    }
    return result;
}
