#pragma once

// The change scans of the updaters: what changed for a user in the school server store after the
// last change they saw, on a connection the caller owns.

#include "syncrecords.h"

#include <QSqlDatabase>
#include <QVector>

namespace ServerStore {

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
