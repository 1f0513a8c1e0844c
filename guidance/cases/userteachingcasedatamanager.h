#pragma once

// The query layer behind one case list window: where the window is (grade, subject, textbook,
// chapter or folder, class, time window, search text), what its navigation panels hold, and which
// of the shared data source's records it shows. Case operations go on to the data source; their
// answers come back as signals. One manager per window, a child of the window.

#include "commonrecords.h"
#include "databrowserrecords.h"
#include "latin1.h"
#include "syncrecords.h"
#include "teachingcaserecords.h"
#include "userinterface.h"
#include "userteachingcasedatasource.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

namespace TeachingCaseFilter {
constexpr char kTimeGroup[] = "{dd34b804-8f12-4900-a9e0-b2bbe978fc69}";
constexpr char kClassGroup[] = "{b405261e-90be-4518-a100-b06dbb5ab07a}";
constexpr char kStateGroup[] = "{dad6870b-e00f-46ee-98fa-41104bd808e9}";
} // namespace TeachingCaseFilter

namespace TeachingCaseSubject {
// Every case, whatever its subject.
constexpr QLatin1String kAll = "ALL"_l1;
// The user's own folder tree instead of textbooks.
constexpr QLatin1String kUser = "USER"_l1;
// Cases kept only on this computer (the teacher's own list).
constexpr QLatin1String kLocal = "LOCAL"_l1;
} // namespace TeachingCaseSubject

class UserTeachingCaseDataManager : public QObject
{
    Q_OBJECT
public:
    // `parent` receives the folder creation and rename answers directly (its slots
    // OnFolderCreate and OnFolderRename), when it has them.
    UserTeachingCaseDataManager(QObject *parent, qint32 userId, qint32 listKind);

    qint32 userId() const { return m_userId; }
    qint32 listKind() const { return m_listKind; }
    qint32 classId() const { return m_classId; }
    QString gradeCode() const { return m_gradeCode; }
    QString subjectCode() const { return m_subjectCode; }
    qint32 timeCode() const { return m_timeCode; }
    QString searchText() const { return m_searchText; }
    QSet<QUuid> folderSet() const { return m_folderSet; }
    QUuid bookGuid() const { return m_bookGuid; }
    QUuid folderGuid() const { return m_folderGuid; }
    UserTeachingCaseDataSource::Ptr dataSource() const { return m_source; }
    bool isLocal() const { return m_subjectCode == TeachingCaseSubject::kLocal; }

    // The time the time filter measures against; a null value means the clock.
    void setCurrentTime(const QDateTime &now) { m_now = now; }

    // The operations below answer later with the flag they return; flags are unique in the
    // process, so a window tells its own answers from those of the user's other windows.
    void Init();
    void SetFilter(const QString &groupId, const QString &code);
    void SetGrade(const QString &code);
    void SetSubject(const QString &code);
    void SetBook(const QString &bookGuid);
    void SetFolder(const QUuid &folder, const QSet<QUuid> &folderSet);
    void SetSearchText(const QString &text);
    void Refresh();
    qint32 CreateFolder(const QString &name, const QUuid &parent);
    qint32 RenameFolder(const QUuid &folder, const QString &name);
    qint32 RenameCase(TeachingCaseRenameItemPtr item);
    qint32 MoveCases(TeachingCaseOperateItemPtr item);
    qint32 RemoveCases(TeachingCaseOperateItemPtr item);
    qint32 GetCase(const QUuid &caseGuid, TeachCaseLocalItemPtr &item);
    void UpdateList(qint32 flag);
    void UpdateCaseData(qint32 flag, const QUuid &caseGuid, qint32 classId);
    DownloadState Download(const QUuid &caseGuid, const QStringList &files, bool start = true);
    bool Accepts(const TeachCaseLocalItemPtr &item) const;
    int CountInFolderSet(const QUuid &folder) const;
    // The folder chooser's tree: "USER" the user's folders, "CHAPTER" the chapters of the grade
    // and subject (of their first textbook).
    QVector<FolderTreeNodeData>
    FolderChooseTree(const QString &type, const QString &gradeCode, const QString &subjectCode);

signals:
    void FilterInit(QUuid groupId, QString defaultCode, QVector<FilterItem> items);
    void TeachingCaseItemListGet(TeachCaseLocalItemListPtr list);
    void TeachingCaseItemUpdate(bool available, TeachCaseLocalItemPtr item);
    void FolderItemUpdate(const SyncFolderInfo &folder);
    void GradeInfoListGet(CodeNameList grades, QString currentCode);
    void SubjectListGet(CodeNameList subjects, QString currentCode);
    void ChaptersLoad(ChapterInfosPtr chapters, QUuid currentChapter);
    void FolderListGet(FolderInfosPtr folders, QUuid currentFolder);
    void BookListGet(BookResourceInfosPtr books, QUuid currentBook);
    void RenameTeachingCase(qint32 flag, qint32 result, TeachingCaseRenameItemPtr item);
    void MoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void RemoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void DownloaderState(QString caseGuid, DownloadState state, qint16 progress);
    void UpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void UpdateError(qint32 flag, QUuid caseGuid, qint32 classId);
    void DownloadProgress(qint32 flag, QUuid caseGuid, qint32 classId, qint32 progress);

public slots:
    void OnStateInfoListGet(qint32 listKind, StateInfos states);
    void OnQueryDateListGet(qint32 listKind, QueryDateTimeInfos dates);
    void OnUpdateFinished(qint32 flag, SyncUserFolderPageInfoPtr page);
    void OnTeachingCaseItemUpdate(bool available, TeachCaseLocalItemPtr item);

private:
    void LoadBooks(bool fromStep3 = false);
    void Query();
    bool textbookSubject() const;
    QDateTime now() const;

    qint32 m_userId;
    qint32 m_listKind;
    qint32 m_classId = 0;
    QString m_gradeCode;
    QString m_subjectCode;
    qint32 m_timeCode = 0;
    QString m_searchText;
    QSet<QUuid> m_folderSet;
    QUuid m_bookGuid;
    QUuid m_folderGuid;
    UserTeachingCaseDataSource::Ptr m_source;
    QDateTime m_now;
};
