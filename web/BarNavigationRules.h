#pragma once
// The two rules of the bar's browser.
#include "AccountBar.h"
#include "Browser.h"
#include "Desktop.h"

#include <QString>

// Wires the bar's browser to the two rules below, and makes the bar the one
// that account windows open under, their browsers made by the desktop. The bar
// calls it once, when it is created, before its first navigation; a test's
// fake bar calls it too, so that tests see the bar's own wiring.
void installBarNavigationRules(Browser &barBrowser, AccountBar &bar, const Desktop &desktop);

// Before each navigation of the bar's page or of any of its frames, form posts
// included: an address that contains "Account.aspx" is cancelled in the bar
// and opened in a new account window (OpenAccountWindow), which runs from the
// event loop right after this handler (see AfterNavigationRequest.h); its
// failure goes to reporter.
void accountPagesLeaveTheBar(const QString &address, bool &cancel, ErrorReporter &reporter);

// After each completed document of the bar's page or of any frame: when the
// top-level page is the web application's error page, the bar goes home.
// There is no limit: a home page that keeps failing is loaded again after
// every load; each round waits for the server, so the program stays responsive.
void errorPageSendsTheBarHome(Browser &barBrowser);
