#pragma once

// Reads and writes of the school server store, on a connection the caller owns. Every write
// runs in one immediate transaction and appends to the change log that the updaters read.

#include "commonrecords.h"
#include "syncrecords.h"
#include "teachingcaserecords.h"

#include <QSqlDatabase>

namespace ServerStore {

// Operations: true on success. A refused or failed write changes nothing.
bool createCase(QSqlDatabase &db, const TeachingCaseItem &item);
bool publishCase(QSqlDatabase &db, const TeachingCasePublishItem &item);
bool submitCase(QSqlDatabase &db, const TeachingCaseSubmitItem &item);
bool moveRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item);
bool removeRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item);
bool renameRecord(QSqlDatabase &db, const TeachingCaseRenameItem &item);
bool createFolder(QSqlDatabase &db, const FolderSubmitInfo &info);
bool renameFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid, const QString &name);
bool addMessage(QSqlDatabase &db, const UserSendBusinessMessage &message);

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

// The newest change's sequence number (0 for none); negative on a store error.
qint64 lastChange(QSqlDatabase &db);

// What changed for the user after `since`, up to the returned sequence number.
struct OwnChanges
{
    qint64 lastSeq = 0;
    QVector<SyncUserTeachingCaseInfo> records;
};
struct SendChanges
{
    qint64 lastSeq = 0;
    QVector<SyncSendTeachingCaseInfo> records;
};
struct ReceiveChanges
{
    qint64 lastSeq = 0;
    QVector<SyncReceiveTeachingCaseInfo> records;
};
struct FolderChanges
{
    qint64 lastSeq = 0;
    QVector<SyncFolderInfo> folders;
};
bool ownChanges(QSqlDatabase &db, qint32 userId, qint64 since, OwnChanges &out);
bool sendChanges(QSqlDatabase &db, qint32 userId, qint64 since, SendChanges &out);
bool receiveChanges(QSqlDatabase &db, qint32 userId, qint64 since, ReceiveChanges &out);
bool folderChanges(QSqlDatabase &db, qint32 userId, qint64 since, FolderChanges &out);

} // namespace ServerStore
