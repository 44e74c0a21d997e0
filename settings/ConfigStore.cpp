/*
 * Keeps integer settings in one INI file under the user's config directory. Values are read back
 * by the shared integer text rules and written as decimal text.
 */
#include "ConfigStore.h"

#include "ErrorReporter.h"
#include "IntegerText.h"
#include "PrivateProfile.h"
#include "UserDirectories.h"

#include <QFile>

namespace {

// The value text the profile reader may return: 2047 characters and its end.
constexpr int kValueBufferSize = 2048;

} // namespace

QString configFilePath()
{
    return userConfigDirectory() + QStringLiteral("/zorvel/config.ini");
}

std::int32_t ReadSetting(const QString &section, const QString &key, std::int32_t defaultValue)
{
    const QString text = getPrivateProfileString(section, key, QString(), kValueBufferSize, configFilePath());
    // A missing key gives empty text, which parseIntegerText rejects, so the default is returned;
    // so is any value it cannot parse.
    return parseIntegerText(text).value_or(defaultValue);
}

void WriteSetting(const QString &section, const QString &key, std::int32_t value)
{
    const QString path = configFilePath();
    if (!writePrivateProfileString(section, key, QString::number(value), path))
        throw ZorvelError(QStringLiteral("Unable to write to %1").arg(path));
}
