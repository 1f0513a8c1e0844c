#pragma once

// A user's view of the school's shared data: grades, subjects, folders, textbooks and chapters,
// the list filters, and where the user last browsed. Folder changes are server operations
// answered by signal; the rest are look-ups (a count, 0 for nothing, negative for a store
// error).

#include "commonrecords.h"
#include "teachingcaserecords.h"

#include <QObject>

class CommonData : public QObject
{
    Q_OBJECT
public:
    explicit CommonData(qint32 userId, QObject *parent = nullptr);
    // The user's shared object, made on first request and kept for the process.
    static CommonData *Instance(qint32 userId);

    qint32 userId() const { return m_userId; }

    // Answered by OnSubjectsLoad / OnGradeInfoListGet with the same tag.
    void LoadSubjects(qint32 flag);
    void LoadGradeInfoList(qint32 flag);
    // The download-state and time filters of a list kind: code → name, the first code being
    // the default. Answered by OnStateInfoListGet / OnQueryDateListGet with the list kind.
    void LoadStateInfoList(qint32 listKind);
    void LoadQueryDateTimeList(qint32 listKind);

    // The user's own folders of a list kind, parents before children.
    qint32 GetFolderList(qint32 listKind, FolderInfosPtr &folders);
    void CreateFolder(qint32 flag, FolderSubmitInfoPtr info);
    void ReNameFolder(qint32 flag, qint32 userId, const QUuid &guid, const QString &name);
    // One of the user's own folders and the folders below it; answered by OnFolderRemove.
    void RemoveFolder(qint32 flag, const QUuid &guid);
    // The user's system folder of a list kind, made on first request.
    qint32 GetDeaultSystemFolder(qint32 listKind, FolderInfoPtr &folder);

    // Codes in the order grade, subject (an empty code matches all).
    qint32
    GetBookList(const QString &gradeCode, const QString &subjectCode, BookResourceInfosPtr &books);
    qint32 GetChapterList(const QString &gradeCode,
                          const QString &subjectCode,
                          const QUuid &bookGuid,
                          ChapterInfosPtr &chapters);

    // Where the user last was in a list kind. Get* return 1 when a position was saved, else 0
    // and leave the out-parameters as they were.
    qint32 GetUserViewHistory(qint32 listKind, QString &gradeCode, QString &subjectCode);
    qint32
    UpdateUserViewHistory(qint32 listKind, const QString &gradeCode, const QString &subjectCode);
    qint32 GetUserViewBook(qint32 listKind,
                           const QString &gradeCode,
                           const QString &subjectCode,
                           QUuid &bookGuid);
    qint32 UpdateUserViewBook(qint32 listKind,
                              const QString &gradeCode,
                              const QString &subjectCode,
                              const QUuid &bookGuid);
    qint32 GetUserViewFolder(qint32 listKind,
                             const QString &gradeCode,
                             const QString &subjectCode,
                             const QUuid &bookGuid,
                             QUuid &folderGuid);
    qint32 UpdateUserViewFolder(qint32 listKind,
                                const QString &gradeCode,
                                const QString &subjectCode,
                                const QUuid &bookGuid,
                                const QUuid &folderGuid);

    // Leaves a message for its receivers on the school server; answered by
    // OnSendBusinessMessageAdd. A message the school cannot take now because it cannot be
    // reached is kept on this computer and sent again once when it is back (result 0, the
    // message's keptLocally set).
    void AddSendBusinessMessage(qint32 flag, UserSendBusinessMessagePtr message);

    // The fixed filter lists (also what the Load* calls answer with).
    static StateInfos stateInfos();
    static QueryDateTimeInfos queryDateTimeInfos();

signals:
    void OnSubjectsLoad(qint32 flag, SubjectInfos subjects);
    void OnGradeInfoListGet(qint32 flag, GradeInfos grades);
    void OnStateInfoListGet(qint32 listKind, StateInfos states);
    void OnQueryDateListGet(qint32 listKind, QueryDateTimeInfos dates);
    void OnFolderCreate(qint32 flag, qint32 result, FolderSubmitInfoPtr info);
    void OnFolderReName(qint32 flag, qint32 result, QUuid guid, QString name);
    void OnFolderRemove(qint32 flag, qint32 result, QUuid guid);
    void OnSendBusinessMessageAdd(qint32 flag, qint32 result, UserSendBusinessMessagePtr message);

private:
    qint32 m_userId;
};
