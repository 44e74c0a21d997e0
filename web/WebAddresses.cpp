/*
 * Builds page addresses by appending page names to the server root, and matches text ignoring case
 * under the system locale.
 */
#include "WebAddresses.h"

#include <QLocale>

QString HomeUrl()
{
    return QStringLiteral(ZORVEL_SERVER "/Brenvo/");
}

QString pageUrl(const char *pageName)
{
    return HomeUrl() + QLatin1String(pageName);
}

bool containsText(const QString &text, const QString &pattern)
{
    const QLocale locale = QLocale::system();
    // Both sides are upper-cased, so "account.aspx" still matches "Account.aspx".
    return locale.toUpper(text).contains(locale.toUpper(pattern));
}
