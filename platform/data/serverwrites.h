#pragma once

// Writes to the school server store, on a connection the caller owns. Every write runs in one
// transaction and appends to the change log that the updaters read.

#include "commonrecords.h"
#include "syncrecords.h"
#include "teachingcaserecords.h"

#include <QSqlDatabase>

namespace ServerStore {

// Operations: true on success. A refused or failed write changes nothing.
bool createCase(QSqlDatabase &db, const TeachingCaseItem &item);
bool publishCase(QSqlDatabase &db, const TeachingCasePublishItem &item);
bool submitCase(QSqlDatabase &db, const TeachingCaseSubmitItem &item);
bool addAttachmentClick(QSqlDatabase &db, const AttachmentClickItem &item);
bool moveRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item);
bool removeRecords(QSqlDatabase &db, const TeachingCaseOperateItem &item);
bool renameRecord(QSqlDatabase &db, const TeachingCaseRenameItem &item);
bool createFolder(QSqlDatabase &db, const FolderSubmitInfo &info);
bool renameFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid, const QString &name);
// Removes one of the user's own folders with every folder below it (the cases filed there are
// removed by the caller first).
bool removeFolder(QSqlDatabase &db, qint32 userId, const QUuid &guid);
bool addMessage(QSqlDatabase &db, const UserSendBusinessMessage &message);

// Reads for the teacher's statistics: a student's submission of a delivery (false when there is
// none) and the attachment clicks of a delivery, by student and file.
bool readSubmission(QSqlDatabase &db, const QUuid &delivery, qint32 userId,
                    TeachingCaseSubmitItem *out, bool *found);
bool readAttachmentClicks(QSqlDatabase &db, const QUuid &delivery,
                          QVector<AttachmentClickRecord> *out);

} // namespace ServerStore
