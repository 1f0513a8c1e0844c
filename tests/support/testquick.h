#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

// The item named `name` in the window's item tree (where the delegates of repeaters are found),
// else any item of the window's objects by that name; null when there is none.
QQuickItem *findQuickItem(QQuickWindow *window, const QString &name);
// The item named `name` in the item tree below `from`, `from` included (delegates of lists and
// repeaters are items of the tree but not QObject children); null when there is none.
QQuickItem *findQuickItem(QQuickItem *from, const QString &name);
// A left click in the middle of `item`, as a teacher's mouse: false when the item does not become
// visible or its window is not shown.
bool clickQuickItem(QQuickItem *item);
