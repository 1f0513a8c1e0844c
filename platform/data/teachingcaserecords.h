#pragma once

// The records the module exchanges with the data layer about teaching cases. They travel as
// shared pointers (the `...Ptr` names) between threads, so they are plain values.

#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QUuid>
#include <QVector>

// The case lists the module shows. Which records belong to which kind is decided here, in the
// data layer, so every list, updater and single-case fetch agrees.
namespace TeachingCaseListKind {
constexpr int TeacherUnpublished = 15; // the teacher's own cloud cases (doneFlag 1: published)
constexpr int StudentUnviewed = 16;    // received, not yet submitted by the student
constexpr int TeacherSent = 17;        // every class delivery the teacher made
constexpr int StudentViewed = 18;      // received and submitted
constexpr int TeacherPublished = 19;   // deliveries every student of the class has submitted
bool isValid(int kind);
bool isTeacherKind(int kind);
} // namespace TeachingCaseListKind

// Kinds of a case's resources.
namespace TeachingCaseResourceKind {
constexpr int Lesson = 1;     // the case package: recording, board, cover, checkpoints
constexpr int Questions = 3;  // one question of the case's question set
constexpr int Attachment = 4; // a study material file
} // namespace TeachingCaseResourceKind

struct TeachCaseResourceEntry
{
    QUuid guid;
    qint32 kind = 0;
    qint32 order = 0;
    QString name;
    QUuid fileGuid; // the question's file for a question resource
};

struct TeachCaseLocalItem
{
    QUuid guid;     // the record: the case itself, or one delivery of it to a class
    QUuid caseGuid; // the case
    QUuid folderGuid;
    qint32 classId = 0;
    QString className;
    QString name;
    qint32 readMode = 0; // 0 self-paced viewing, otherwise checkpoint mode
    qint32 duration = 0; // seconds
    QDateTime localTime;
    QDateTime editTime;
    QDateTime viewTime;
    QDateTime sendTime;
    QString gradeCode;
    QString gradeText;
    QString subjectCode;
    QString subjectText;
    qint32 doneFlag = 0;
    QVector<TeachCaseResourceEntry> resources;
    // Kept beside the list fields: who sent a delivery, and what the author wrote.
    qint32 sendUserId = 0;
    QString remark;
    QDateTime createTime;
};
using TeachCaseLocalItemPtr = QSharedPointer<TeachCaseLocalItem>;
using TeachCaseLocalItemList = QVector<TeachCaseLocalItemPtr>;
using TeachCaseLocalItemListPtr = QSharedPointer<TeachCaseLocalItemList>;

struct TeachingCaseResource
{
    qint32 kind = 0;
    QUuid guid;
    qint32 order = 0;
};

// A case as it is created in the cloud.
struct TeachingCaseItem
{
    QUuid guid;
    QString name;
    QString gradeCode;
    QString remark;
    qint32 userId = 0;
    QUuid folderGuid;
    qint32 duration = 0; // seconds
    QVector<TeachingCaseResource> resources;
};
using TeachingCaseItemPtr = QSharedPointer<TeachingCaseItem>;

struct TeachingCasePublishItem
{
    qint32 userId = 0;
    QUuid caseGuid;
    QUuid publishGuid;
    QString caseName;
    qint32 publishMode = 0; // 0 self-paced viewing, 1 checkpoint mode
    QSet<qint32> classIds;
};
using TeachingCasePublishItemPtr = QSharedPointer<TeachingCasePublishItem>;

// A student's answer to one question or sub-question of a case.
struct QuestionAnswerItem
{
    QUuid questionGuid;
    qint32 subIndex = -1;
    qint32 answerMask = 0;
    QString answerText;
    qint32 resultCode = 0;
};

// A stretch of the lesson the student played, in ms from its start.
struct PlayedStretch
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const PlayedStretch &o) const
    {
        return startMs == o.startMs && endMs == o.endMs;
    }
};

struct TeachingCaseSubmitItem
{
    qint32 userId = 0;
    QUuid caseId; // the delivery the student received
    qint32 playSeconds = 0;
    qint32 coveredSeconds = 0;
    QVector<QuestionAnswerItem> answers;
    // Where in the lesson the student watched, so the teacher can see where the class did.
    QVector<PlayedStretch> stretches;
    // Set when the school could not be reached: the submission waits on this computer and is
    // sent again once when the school is back (Outbox).
    bool keptLocally = false;
};
using TeachingCaseSubmitItemPtr = QSharedPointer<TeachingCaseSubmitItem>;

struct UserSendBusinessMessage
{
    qint32 businessType = 0;
    qint32 messageType = 0;
    qint32 senderId = 0;
    QString senderName;
    QString text;
    QUuid caseId;
    qint32 classId = 0;
    QSet<qint32> receivers;
    // As for a submission: kept on this computer while the school cannot be reached.
    bool keptLocally = false;
};
using UserSendBusinessMessagePtr = QSharedPointer<UserSendBusinessMessage>;

// A student opened one attachment of a received case (the delivery); clicks add up.
struct AttachmentClickItem
{
    qint32 userId = 0;
    QUuid caseId; // the delivery
    QUuid fileGuid;
};
using AttachmentClickItemPtr = QSharedPointer<AttachmentClickItem>;

// What the statistics read: how often a student opened an attachment of a delivery.
struct AttachmentClickRecord
{
    qint32 userId = 0;
    QUuid fileGuid;
    qint32 clicks = 0;
    QDateTime lastTime;
};

// Who does a rename, move or remove: the author on an own case, a student on a received case,
// a teacher on a sent case.
namespace TeachingCaseOperateKind {
constexpr int Own = 0;
constexpr int Received = 1;
constexpr int Sent = 2;
} // namespace TeachingCaseOperateKind

struct TeachingCaseRenameItem
{
    qint32 userId = 0;
    QUuid caseGuid; // the record's guid (the case, or the delivery)
    QString name;
    qint32 kind = TeachingCaseOperateKind::Own;
};
using TeachingCaseRenameItemPtr = QSharedPointer<TeachingCaseRenameItem>;

struct TeachingCaseOperateItem
{
    qint32 userId = 0;
    QVector<QUuid> caseGuids; // records' guids
    QUuid folderGuid;         // the target folder of a move; the folder removed otherwise
    qint32 kind = TeachingCaseOperateKind::Own;
};
using TeachingCaseOperateItemPtr = QSharedPointer<TeachingCaseOperateItem>;

// A record to fetch by guid; the int is its class id (0: any).
struct GuidAndInt
{
    QUuid guid;
    qint32 value = 0;
};

// A filtered fetch of one list kind.
struct TeachingCaseQuery
{
    qint32 listKind = TeachingCaseListKind::TeacherUnpublished;
    QString gradeCode;
    QString subjectCode;
    QString searchText; // part of the name, case-sensitive
    QSet<QUuid> folderGuids;
    qint32 classId = 0;
    qint32 limit = 0; // 0: all
};

Q_DECLARE_METATYPE(TeachCaseLocalItemPtr)
Q_DECLARE_METATYPE(TeachCaseLocalItemListPtr)
Q_DECLARE_METATYPE(TeachingCaseItemPtr)
Q_DECLARE_METATYPE(TeachingCasePublishItemPtr)
Q_DECLARE_METATYPE(TeachingCaseSubmitItemPtr)
Q_DECLARE_METATYPE(UserSendBusinessMessagePtr)
Q_DECLARE_METATYPE(AttachmentClickItemPtr)
Q_DECLARE_METATYPE(TeachingCaseRenameItemPtr)
Q_DECLARE_METATYPE(TeachingCaseOperateItemPtr)
