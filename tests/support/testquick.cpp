/*
 * Finds Qt Quick items by object name and clicks them with a real mouse event once they can be
 * seen.
 */
#include "testquick.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Depth first, checking the item itself before its children; the first match in that order wins.
QQuickItem *findIn(QQuickItem *from, const QString &name)
{
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *findQuickItem(QQuickItem *from, const QString &name)
{
    return from ? findIn(from, name) : nullptr;
}

QQuickItem *findQuickItem(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (QQuickItem *found = findIn(window->contentItem(), name))
        return found;
    // Falls back to the window's QObject children, for items that are not in the visual tree under
    // contentItem.
    return window->findChild<QQuickItem *>(name);
}

bool clickQuickItem(QQuickItem *item)
{
    if (!item)
        return false;
    // Waits up to 10 s for the item and its window to become visible, then for the window to be
    // exposed.
    const bool shown = QTest::qWaitFor(
        [item] { return item->isVisible() && item->window() && item->window()->isVisible(); },
        10000);
    if (!shown || !QTest::qWaitForWindowExposed(item->window()))
        return false;
    // Positioners place their items when the scene is next drawn.
    QTest::qWait(50);
    // Scene coordinates are window coordinates for a QQuickWindow, so this is the item's centre in
    // the window. True means only that the click was sent.
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}
