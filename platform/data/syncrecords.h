#pragma once

// What the updaters report: one record per case record or folder that changed on the school
// server since their last run. A record that left the server, or no longer belongs to a list,
// says so, and the list drops it.

#include "teachingcaserecords.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QUuid>
#include <QVector>

// A change of one of the teacher's own cases (list kind 15).
struct SyncUserTeachingCaseInfo
{
    QUuid guid;
    QUuid caseGuid;
    bool removed = false;
    bool published = false;
    bool goneFrom(int listKind) const;
};

// A change of one delivery the teacher made (list kinds 17 and 19).
struct SyncSendTeachingCaseInfo
{
    QUuid guid; // the delivery
    QUuid caseGuid;
    qint32 classId = 0;
    bool removed = false;
    bool finished = false; // every student of the class has submitted
    bool goneFrom(int listKind) const;
};

// A change of one delivery a student received (list kinds 16 and 18).
struct SyncReceiveTeachingCaseInfo
{
    QUuid guid; // the delivery
    QUuid caseGuid;
    qint32 classId = 0;
    bool removed = false;
    bool viewed = false; // the student has submitted
    bool goneFrom(int listKind) const;
};

struct SyncFolderInfo
{
    QUuid guid;
    QUuid parentGuid;
    QString name;
    qint32 type = 0;
    qint32 listKind = 0;
    bool available = true; // false: the folder was removed
};

struct SyncUserFolderPageInfo
{
    qint32 userId = 0;
    QVector<SyncFolderInfo> folders;
};
using SyncUserFolderPageInfoPtr = QSharedPointer<SyncUserFolderPageInfo>;

Q_DECLARE_METATYPE(QVector<SyncUserTeachingCaseInfo>)
Q_DECLARE_METATYPE(QVector<SyncSendTeachingCaseInfo>)
Q_DECLARE_METATYPE(QVector<SyncReceiveTeachingCaseInfo>)
Q_DECLARE_METATYPE(SyncUserFolderPageInfoPtr)
