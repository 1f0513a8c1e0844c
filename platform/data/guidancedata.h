#pragma once

// A user's teaching cases: the server operations (answered later by signal, on the GUI thread,
// with the caller's tag, a result that is non-zero on success, and the item sent) and the
// look-ups (answered at once through out-parameters).
//
// Look-ups return a count of what was found or changed (0: nothing) and a negative value when
// a store cannot be read.

#include "statisticsrecords.h"
#include "teachingcaserecords.h"

#include <QObject>

class GuidanceData : public QObject
{
    Q_OBJECT
public:
    explicit GuidanceData(qint32 userId, QObject *parent = nullptr);

    qint32 userId() const { return m_userId; }

    void CreateGuidance(qint32 flag, TeachingCaseItemPtr item);
    void PublishGuidance(qint32 flag, TeachingCasePublishItemPtr item);
    // A submission the school cannot take now because it cannot be reached is kept on this
    // computer and sent again once when the school is back: answered with result 0 and the
    // item's keptLocally set.
    void SubmitGuidance(qint32 flag, TeachingCaseSubmitItemPtr item);
    void MoveGuidance(qint32 flag, TeachingCaseOperateItemPtr item);
    void ReMoveGuidance(qint32 flag, TeachingCaseOperateItemPtr item);
    void RenameGuidance(qint32 flag, TeachingCaseRenameItemPtr item);
    // A student opened an attachment of a received case.
    void AddAttachmentClick(qint32 flag, AttachmentClickItemPtr item);

    // The records of one list kind, newest first on the kind's date (edit time for 15, view time
    // for 18, send time otherwise).
    qint32 GetUserGuidanceList(qint32 listKind, TeachCaseLocalItemListPtr &list);
    // The same, narrowed to a grade, subject, folders, class and part of the name.
    qint32 GetUserGuidanceList(const TeachingCaseQuery &query, TeachCaseLocalItemListPtr &list);
    // One record of the kind by its guid or its case guid; 0 when the user has no such record.
    qint32 GetUserGuidancebyGuid(qint32 userId,
                                 const QUuid &guid,
                                 qint32 listKind,
                                 TeachCaseLocalItemPtr &item);
    // The records of the kind among the given guids (the int: a class id to match, 0 for any).
    qint32 GetUserGuidancebyGuidPara(qint32 listKind,
                                     const QVector<GuidAndInt> &guids,
                                     TeachCaseLocalItemListPtr &list);

    qint32 GetUserLocalGuidanceList(TeachCaseLocalItemListPtr &list);
    // Saves a local case (inserted or replaced by its guid); 1 on success, <= 0 on failure.
    qint32 UpdateLocalGuidance(TeachCaseLocalItemPtr item);
    qint32 RenameUserLocalGuidance(const QUuid &guid, const QString &name);
    qint32 DeleteLocalGuidance(const QUuid &guid);

    // What the teacher's statistics read: a student's submission of a delivery (1, or 0 when
    // none), and how often each student opened each attachment of it (the count of rows).
    qint32 GetUserSubmission(const QUuid &caseId, qint32 userId, TeachingCaseSubmitItemPtr &item);
    qint32 GetAttachmentClicks(const QUuid &caseId, QVector<AttachmentClickRecord> &clicks);

    // The statistics of a delivery this user (its teacher) sent: every student of the class with
    // his submission (count of students; -1 when the school cannot be read; -2 when the
    // delivery is not this user's), the attachment clicks summed per file, and the messages
    // about it that reached this user.
    qint32 GetUserSendTeachingCaseData(const QUuid &caseId,
                                       QVector<TeachingCaseUserDataInfo> &students);
    qint32 GetUserAttachFileInfo(const QUuid &caseId, QVector<AttachmentClickRecord> &files);
    qint32 GetCaseMessages(const QUuid &caseId, QVector<CaseMessageInfo> &messages);
    // The boards a student of a delivery this user sent wrote on the given questions (count;
    // -1 when the school cannot be read; -2 when the delivery is not this user's or the student
    // is not in its class).
    qint32 GetStudentAnswerBoards(const QUuid &caseId,
                                  qint32 studentId,
                                  const QVector<QUuid> &questions,
                                  QVector<StudentAnswerBoard> &boards);
    // This user's own submitted answers of a delivery (count; 0 when he has not submitted).
    qint32 GetUserGuidanceQuestionData(const QUuid &caseId, QVector<QuestionAnswerItem> &answers);

signals:
    void OnGuidanceCreate(qint32 flag, qint32 result, TeachingCaseItemPtr item);
    void OnGuidancePublish(qint32 flag, qint32 result, TeachingCasePublishItemPtr item);
    void OnGuidanceSubmit(qint32 flag, qint32 result, TeachingCaseSubmitItemPtr item);
    void OnGuidanceMove(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnGuidanceReMove(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnGuidanceRename(qint32 flag, qint32 result, TeachingCaseRenameItemPtr item);
    void OnAttachmentClick(qint32 flag, qint32 result, AttachmentClickItemPtr item);

private:
    qint32 m_userId;
};

// Registers the data layer's records with Qt's meta-type system (for queued signals and
// QVariant); every data-layer object calls it, so callers need not.
void registerDataMetaTypes();
