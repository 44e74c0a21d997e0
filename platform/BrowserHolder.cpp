/*
 * Asks the desktop's factory for a browser under the holder and lays its widget out with no
 * margin; the caller keeps ownership.
 */
#include "BrowserHolder.h"

#include <QVBoxLayout>
#include <QWidget>

std::unique_ptr<Browser> browserFilling(const Desktop &desktop, QWidget *holder)
{
    std::unique_ptr<Browser> browser = desktop.newBrowser(holder);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser->widget());
    return browser;
}
