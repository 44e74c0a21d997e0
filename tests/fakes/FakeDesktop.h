#pragma once
// Fakes of the desktop facilities: a screen and pointer set by the test, a
// shell that records what it was asked to open, a reporter that records errors,
// an instance guard's desktop that records what the guard did.
#include "Desktop.h"
#include "ErrorReporter.h"
#include "FakeBrowser.h"
#include "InstanceGuardDesktop.h"
#include "ScreenPointer.h"
#include "Shell.h"

#include <QStringList>
#include <vector>

class FakeScreen : public ScreenPointer {
public:
    std::optional<QPoint> cursorPos() const override { return cursor; }
    int primaryScreenWidth() const override { return width; }
    std::optional<QPoint> cursor = QPoint(-5000, 5000); // none: over no window of the display
    int width = 1280;
};

class FakeShell : public Shell {
public:
    struct Launch {
        QWidget *owner;
        QString file;
        QString parameter;
    };
    void openProgram(QWidget *owner, const QString &file, const QString &parameter) override
    {
        programs.push_back({owner, file, parameter});
        if (log)
            log->append(QStringLiteral("open ") + file + QLatin1Char(' ') + parameter);
    }
    void openUrl(QWidget *, const QString &address) override { urls << address; }
    std::vector<Launch> programs;
    QStringList urls;
    QStringList *log = nullptr;
};

class RecordingReporter : public ErrorReporter {
public:
    void report(const QString &message) override { messages << message; }
    QStringList messages;
};

class RecordingGuardDesktop : public InstanceGuardDesktop {
public:
    void showAlreadyStarted(const QString &title) override { record(QStringLiteral("box ") + title); }
    void activateEarlierCopy(const QString &title) override { record(QStringLiteral("activate ") + title); }
    void requestQuit() override { record(QStringLiteral("quit")); }
    QStringList *log = nullptr;

private:
    void record(const QString &entry)
    {
        if (log)
            log->append(entry);
    }
};

// A desktop whose browsers are fakes; the last one made is at hand.
struct FakeDesktop {
    FakeScreen screen;
    FakeShell shell;
    RecordingReporter reporter;
    RecordingGuardDesktop instanceGuard;
    std::vector<FakeBrowser *> browsers;
    QStringList *log = nullptr;

    Desktop desktop()
    {
        return Desktop{&shell, &screen, [this](QWidget *parent) -> std::unique_ptr<Browser> {
                           auto browser = std::make_unique<FakeBrowser>(parent);
                           browser->log = log;
                           browsers.push_back(browser.get());
                           return browser;
                       },
                       &reporter, &instanceGuard};
    }
};
