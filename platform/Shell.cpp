/*
 * Launches programs and web addresses without waiting for them or reporting a result; the owner
 * widget goes unused.
 */
#include "Shell.h"

#include "ProgramLookup.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

void DesktopShell::openProgram(QWidget *, const QString &file, const QString &parameter)
{
    const QString program = locateProgramFile(file, true);
    // A program that cannot be found starts nothing.
    if (program.isEmpty())
        return;
    QProcess::startDetached(program, {parameter}, QDir::currentPath());
}

void DesktopShell::openUrl(QWidget *, const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}
