/*
 * Shows the class list scene in a see-through dialog and passes its clicks on. Rows reach the
 * scene's setperlistviewdata through the setPersonlistdata signal.
 */
#include "statistics/personlistdialog.h"

#include "floatviewbase.h"

#include <QQuickItem>

PersonListDialog::PersonListDialog(QWidget *parent)
    : TransparentDialog(QUrl(QStringLiteral("qrc:/view/qml/GuidancePersonListView.qml")), parent)
{
    setWindowTitle(QStringLiteral("学生列表"));
    QQuickItem *root = rootObject();
    // Without a root object nothing is connected, so the list stays empty.
    if (!root)
        return;
    connect(root, SIGNAL(personClicked(int)), this, SLOT(OnPersonClick(int)));
    connect(root, SIGNAL(closeClicked()), this, SLOT(close()));
    connect(this, &PersonListDialog::setPersonlistdata, root, [root](const QVariant &rows) {
        FloatViewBase::callScene(root, "setperlistviewdata", {rows});
    });
}

void PersonListDialog::OnPersonClick(int userId)
{
    close();
    emit studentClick(userId);
}
