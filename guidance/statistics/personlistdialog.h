#pragma once

#include "transparentdialog.h"

#include <QVariant>

// The class list of the answer browser: a see-through dialog over the browser, one tile per
// student. Clicking a student picks him (studentClick) and closes the list.
class PersonListDialog : public TransparentDialog
{
    Q_OBJECT
public:
    explicit PersonListDialog(QWidget *parent = nullptr);

signals:
    // Rows with "userindex", "username", "id" and "viewrate", for the scene.
    void setPersonlistdata(QVariant rows);
    void studentClick(int userId);

public slots:
    void OnPersonClick(int userId);
};
