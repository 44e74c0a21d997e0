/*
 * Hands follow-up work to the event loop with a zero-delay single-shot timer, running it under
 * runGuarded.
 */
#include "AfterNavigationRequest.h"

#include "ErrorReporter.h"

#include <QTimer>

void runAfterNavigationRequest(QObject *context, ErrorReporter &reporter, std::function<void()> work)
{
    QTimer::singleShot(0, context, [&reporter, work = std::move(work)] { runGuarded(reporter, work); });
}
