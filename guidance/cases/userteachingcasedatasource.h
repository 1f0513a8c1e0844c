#pragma once

// The one list of case records that every window and view of a user and a list kind shares.
// It is kept current from the data layer's updaters and carries out the case operations
// (rename, move, remove, download, per-case refresh) against the data layer. Windows filter it
// (UserTeachingCaseDataManager); they never keep records of their own, so a change made in one
// window reaches every other window of the same user and kind.
//
// Sources live in a registry keyed by (user, kind) from their first Instance() to the user's
// sign-out.

#include "filedownloadmanager.h"
#include "syncrecords.h"
#include "teachingcaserecords.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class GuidanceData;

class UserTeachingCaseDataSource : public QObject
{
    Q_OBJECT
public:
    using Ptr = QSharedPointer<UserTeachingCaseDataSource>;

    static Ptr Instance(qint32 userId, qint32 listKind);
    static bool HasInstance(qint32 userId, qint32 listKind);
    // Drops the user's sources (every list kind); windows still holding one keep it alive.
    static void RemoveUserInstances(qint32 userId);
    static void FreeAllInstances();

    UserTeachingCaseDataSource(qint32 userId, qint32 listKind);
    ~UserTeachingCaseDataSource() override;

    qint32 userId() const { return m_userId; }
    qint32 listKind() const { return m_listKind; }
    bool isLoaded() const { return m_loaded != 0; }

    // Reads both lists afresh from the stores; negative when the school store cannot be read.
    qint32 Load();
    // The kept lists, newest first on the kind's date. Callers must not change them.
    TeachCaseLocalItemListPtr cloudList() const { return m_cloudList; }
    TeachCaseLocalItemListPtr localList() const { return m_localList; }
    qint32 GetCase(const QUuid &caseGuid, TeachCaseLocalItemPtr &item);
    // The kept record with this record guid (or case guid and class), or null.
    TeachCaseLocalItemPtr
    findKept(const QUuid &guid, qint32 classId = -1, bool local = false) const;

    // A case that has just been put into the local store (saved or imported).
    void addLocal(const TeachCaseLocalItemPtr &item);

    // Results come back through RenameTeachingCase, MoveTeachingCase and RemoveTeachingCase,
    // on failure too.
    void Rename(qint32 flag, TeachingCaseRenameItemPtr item, bool local);
    void Move(qint32 flag, TeachingCaseOperateItemPtr item);
    // With no case guids and a folder, removes the folder (one of the user's own) with the folders
    // below it and every case filed there.
    void Remove(qint32 flag, TeachingCaseOperateItemPtr item, bool local);
    void UpdateList(qint32 flag);
    void UpdateCaseData(qint32 flag, const QUuid &caseGuid, qint32 classId);
    // The download state of the case's files (3: all present); starts fetching the missing ones
    // only when `start` is set.
    DownloadState Download(const QUuid &caseGuid, const QStringList &fileGuids, bool start = true);

signals:
    void TeachingCaseItemUpdate(bool available, TeachCaseLocalItemPtr item);
    void RenameTeachingCase(qint32 flag, qint32 result, TeachingCaseRenameItemPtr item);
    void MoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void RemoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void DownloaderState(QString caseGuid, DownloadState state, qint16 progress);
    void UpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void UpdateError(qint32 flag, QUuid caseGuid, qint32 classId);
    void DownloadProgress(qint32 flag, QUuid caseGuid, qint32 classId, qint32 progress);
    void TeachingCaseItemsUpdate();

public slots:
    void OnGuidanceMove(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnGuidanceReMove(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnGuidanceRename(qint32 flag, qint32 result, TeachingCaseRenameItemPtr item);
    void OnUpdateFinished(qint32 flag, QVector<SyncUserTeachingCaseInfo> records);
    void OnUpdateFinished(qint32 flag, QVector<SyncSendTeachingCaseInfo> records);
    void OnUpdateFinished(qint32 flag, QVector<SyncReceiveTeachingCaseInfo> records);
    void OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnGuidancePublished();
    void OnGuidanceOnCloudCreated();
    void OnGuidanceSubmit(qint32 flag, qint32 result, TeachingCaseSubmitItemPtr item);
    void OnFolderRemove(qint32 flag, qint32 result, QUuid folder);

private:
    template<class Answer>
    void answerLater(Answer answer);
    template<class Sync>
    void applySync(const QVector<Sync> &records);
    void replaceOrAdd(const TeachCaseLocalItemPtr &item);
    void sortKept(TeachCaseLocalItemList &list) const;
    QDateTime listDate(const TeachCaseLocalItem &item) const;
    int removeKept(TeachCaseLocalItemList &list, const QVector<QUuid> &guids);
    QVector<QUuid> casesInFolderTree(const QUuid &folder) const;

    qint32 m_userId;
    qint32 m_listKind;
    GuidanceData *m_data;
    qint32 m_loaded = 0;
    TeachCaseLocalItemListPtr m_cloudList;
    TeachCaseLocalItemListPtr m_localList;
    // Folder removals under way, by their flag.
    QHash<qint32, TeachingCaseOperateItemPtr> m_folderRemovals;
};
