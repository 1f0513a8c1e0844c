#pragma once

// The case lists and folders of a user in the school server store, on a connection the caller
// owns.

#include "commonrecords.h"
#include "teachingcaserecords.h"

#include <QSqlDatabase>

namespace ServerStore {

// The records of one list kind for the user, newest first on the kind's date. With `only`,
// just the records whose guid or case guid is listed. Negative on a store error, else the count.
int listRecords(QSqlDatabase &db,
                qint32 userId,
                qint32 listKind,
                TeachCaseLocalItemList &out,
                const QVector<QUuid> *only = nullptr);

// The user's folders of a list kind (removed ones left out), parents before children.
int listFolders(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfos &out);
// The user's system folder of a list kind, made on first request.
bool defaultSystemFolder(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfo &out);

} // namespace ServerStore
