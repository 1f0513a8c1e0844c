#pragma once

// The installation's local store: cases kept only on this computer, and where each user last
// browsed each list. Runs on the calling thread's connection.

#include "teachingcaserecords.h"

namespace LocalStore {

// Counts of what was found or changed (0: nothing), negative on a store error.
int listCases(qint32 userId, TeachCaseLocalItemList &out);
int findCase(qint32 userId, const QUuid &guid, TeachCaseLocalItem &out);
// Inserts or replaces the record with the item's guid; 1 on success.
int updateCase(qint32 userId, const TeachCaseLocalItem &item);
int renameCase(qint32 userId, const QUuid &guid, const QString &name);
int deleteCase(qint32 userId, const QUuid &guid);

bool viewHistory(qint32 userId, qint32 listKind, QString &gradeCode, QString &subjectCode);
bool updateViewHistory(qint32 userId,
                       qint32 listKind,
                       const QString &gradeCode,
                       const QString &subjectCode);
bool viewBook(qint32 userId,
              qint32 listKind,
              const QString &gradeCode,
              const QString &subjectCode,
              QUuid &bookGuid);
bool updateViewBook(qint32 userId,
                    qint32 listKind,
                    const QString &gradeCode,
                    const QString &subjectCode,
                    const QUuid &bookGuid);
bool viewFolder(qint32 userId,
                qint32 listKind,
                const QString &gradeCode,
                const QString &subjectCode,
                const QUuid &bookGuid,
                QUuid &folderGuid);
bool updateViewFolder(qint32 userId,
                      qint32 listKind,
                      const QString &gradeCode,
                      const QString &subjectCode,
                      const QUuid &bookGuid,
                      const QUuid &folderGuid);

} // namespace LocalStore
