/*
 * Starts the updater through a shell and builds Check Now's updater path from the current
 * directory.
 */
#include "UpdaterLaunch.h"

#include "Shell.h"

#include <QDir>

void LaunchUpdater(Shell &shell, QWidget *owner, const QString &file, const QString &switchText)
{
    shell.openProgram(owner, file, switchText);
}

QString checkNowUpdaterPath()
{
    return QDir::currentPath() + QLatin1Char('/') + QLatin1String(UpdaterProgram);
}
