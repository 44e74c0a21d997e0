/*
 * Resolves the XDG config and data directories, falling back under the home directory taken from
 * HOME, then the password database, then the root.
 */
#include "UserDirectories.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {
QString homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return QFile::decodeName(entry->pw_dir);
    return QDir::rootPath();
}

QString xdgDirectory(const char *variable, const char *underHome)
{
    QString base = qEnvironmentVariable(variable);
    // A relative value is ignored, as the XDG rule requires: XDG_CONFIG_HOME=cfg gives
    // $HOME/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = homeDirectory();
        if (!base.endsWith(u'/'))
            base += u'/';
        base += QLatin1String(underHome);
    }
    // XDG_DATA_HOME=/ becomes the empty text here.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}
}

QString userConfigDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", ".config");
}

QString userDataDirectory()
{
    return xdgDirectory("XDG_DATA_HOME", ".local/share");
}
