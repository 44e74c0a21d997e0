/*
 * Parented to its target, the filter lives as long as the target does.
 */
#include "ClickFilter.h"

#include <QMouseEvent>
#include <QWidget>

ClickFilter::ClickFilter(QWidget *target, std::function<void()> handler)
    : QObject(target), m_handler(std::move(handler))
{
    target->installEventFilter(this);
}

bool ClickFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_handler();
        // The left release is consumed; every other event passes on.
        return true;
    }
    return false;
}
