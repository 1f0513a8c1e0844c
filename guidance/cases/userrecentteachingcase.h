#pragma once

#include "recentresourceview.h"
#include "teachingcaserecords.h"

#include <QSharedPointer>

class UserTeachingCaseDataSource;

// The newest cases of one list kind in a panel of the home, kept fresh from the list's data
// source (shared with the list windows of the same user and kind).
class UserRecentTeachingCase : public RecentResourceView
{
    Q_OBJECT
public:
    UserRecentTeachingCase(QWidget *parent, int listKind, int userId, int maxRows);

    // Reloads the rows from the data source.
    void refresh();
    // Asks the school for what changed in this list.
    void update();

signals:
    // A row was opened: the case as the data source keeps it.
    void caseOpenRequested(qint32 listKind, TeachCaseLocalItemPtr item);

public slots:
    void OnFileOpen(QString guid, QString name);

private:
    QStringList filesOf(const TeachCaseLocalItem &item) const;
    QString dateOf(const TeachCaseLocalItem &item) const;

    QSharedPointer<UserTeachingCaseDataSource> m_source;
    int m_nodeId = 0;
};
