/*
 * Keeps adopted windows in one process-wide list of guarded pointers. destroyAll swaps the list
 * out before deleting, and a window already deleted elsewhere is null and skipped.
 */
#include "ApplicationWindows.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace {
std::vector<QPointer<QWidget>> &adopted()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}
}

namespace ApplicationWindows {

void adopt(QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    adopted().emplace_back(window);
}

void destroyAll()
{
    std::vector<QPointer<QWidget>> windows;
    windows.swap(adopted());
    for (QPointer<QWidget> &w : windows)
        delete w.data();
}

}
