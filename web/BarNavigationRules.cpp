/*
 * Implements the bar browser's two handlers. Before each navigation, an address containing the
 * account-page pattern is cancelled and later opened in a new account window. After each completed
 * document, a top-level page containing the server-error pattern sends the bar home.
 * installBarNavigationRules must run first, because it records the bar and desktop that
 * OpenAccountWindow uses.
 */
#include "BarNavigationRules.h"

#include "AfterNavigationRequest.h"
#include "PageText.h"
#include "Tacctfrm.h"
#include "WebAddresses.h"

#include <QCoreApplication>

void installBarNavigationRules(Browser &barBrowser, AccountBar &bar, const Desktop &desktop)
{
    accountWindowsOpenUnder(bar, desktop);
    // The reporter is captured by value, so the handler does not depend on the desktop reference
    // outliving this call.
    barBrowser.onBeforeNavigate = [reporter = desktop.reporter](const QString &address, bool &cancel) {
        accountPagesLeaveTheBar(address, cancel, *reporter);
    };
    barBrowser.onDocumentComplete = [&barBrowser] { errorPageSendsTheBarHome(barBrowser); };
}

void accountPagesLeaveTheBar(const QString &address, bool &cancel, ErrorReporter &reporter)
{
    if (!containsText(address, QLatin1String(Pattern::AccountPage)))
        return;
    cancel = true;
    // The address goes over as the browser gave it, never through 8-bit text.
    runAfterNavigationRequest(QCoreApplication::instance(), reporter,
                              [address] { OpenAccountWindow(address); });
}

void errorPageSendsTheBarHome(Browser &barBrowser)
{
    // The top-level document is read whichever frame completed.
    const std::optional<QString> text = ReadPageText(barBrowser);
    if (text && containsText(*text, QLatin1String(Pattern::ServerError)))
        barBrowser.navigate(HomeUrl());
}
