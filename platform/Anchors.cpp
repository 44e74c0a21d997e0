/*
 * Each attached child gets an Anchors object owned by the child, which records the child's
 * geometry and the parent's size at that moment and watches the parent. Every parent resize
 * recomputes the child's rectangle through place, and relayout does the same on demand down a
 * widget tree.
 */
#include "Anchors.h"

#include <QEvent>
#include <QWidget>

Anchors::Anchors(QWidget *child, int edges)
    : QObject(child), m_child(child), m_edges(edges), m_designed(child->geometry()),
      m_designedParent(child->parentWidget()->size())
{
    child->parentWidget()->installEventFilter(this);
}

void Anchors::attach(QWidget *child, int edges)
{
    // The constructor reads and filters the parent, so a child with no parent gets no anchors.
    if (child->parentWidget())
        new Anchors(child, edges);
}

QRect Anchors::place(const QRect &designed, const QSize &designedParent, const QSize &parent, int edges)
{
    int x = designed.x(), width = designed.width();
    const int rightMargin = designedParent.width() - designed.x() - designed.width();
    // Example: designed x 10 and width 100 in a 200-wide parent leave rightMargin 90; at parent
    // width 300, Left|Right gives width 200, and Right alone gives x 110.
    if ((edges & Left) && (edges & Right))
        width = parent.width() - x - rightMargin;
    else if (edges & Right)
        x = parent.width() - rightMargin - width;

    int y = designed.y(), height = designed.height();
    const int bottomMargin = designedParent.height() - designed.y() - designed.height();
    if ((edges & Top) && (edges & Bottom))
        height = parent.height() - y - bottomMargin;
    else if (edges & Bottom)
        y = parent.height() - bottomMargin - height;
    return QRect(x, y, qMax(0, width), qMax(0, height));
}

void Anchors::apply()
{
    m_child->setGeometry(place(m_designed, m_designedParent, m_child->parentWidget()->size(), m_edges));
}

void Anchors::relayout(QWidget *parent)
{
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *anchors = child->findChild<Anchors *>(QString(), Qt::FindDirectChildrenOnly))
            anchors->apply();
        relayout(child);
    }
}

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_child->parentWidget())
        apply();
    return false;
}
