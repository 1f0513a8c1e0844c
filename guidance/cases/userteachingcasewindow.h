#pragma once

// The full-screen list window of one user and one list kind: the teacher's unpublished, sent and
// published cases, the student's unviewed and viewed ones. It feeds its DataBrowser from its
// data manager 50 rows at a time, turns the browser's actions into case operations, reports
// what failed, and opens a case the way its kind is opened.

#include "databrowserrecords.h"
#include "filedownloadmanager.h"
#include "teachingcaserecords.h"
#include "userinterface.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QSet>

#include <functional>

class DataBrowser;
class UserTeachingCaseDataManager;
struct SyncFolderInfo;
struct FolderSubmitInfo;
using FolderSubmitInfoPtr = QSharedPointer<FolderSubmitInfo>;
struct ChapterInfo;
using ChapterInfosPtr = QSharedPointer<QVector<ChapterInfo>>;
struct FolderInfo;
using FolderInfosPtr = QSharedPointer<QVector<FolderInfo>>;
struct BookResourceInfo;
using BookResourceInfosPtr = QSharedPointer<QVector<BookResourceInfo>>;

namespace TeachingCaseFunction {
constexpr char kNew[] = "{814adf5f-0425-4f96-9693-a2066a46d4d0}";
constexpr char kPublish[] = "{5F165B42-C3AA-EFC6-739C-9C86F76A6BE3}";
constexpr char kDelete[] = "{e00998b9-7be0-4404-b0e1-2bd087b3cf26}";
constexpr char kExport[] = "{72f79cbd-c92e-4aba-a85e-0bf3b6516cbe}";
// Ours: bringing an exported case into the local store.
constexpr char kImport[] = "{3c6d1f0a-8e2b-4b7c-9d15-2a4e6f8b0c31}";
} // namespace TeachingCaseFunction

class UserTeachingCaseWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    UserTeachingCaseWindow(QWidget *parent, qint32 userId, qint32 listKind);
    ~UserTeachingCaseWindow() override;

    // "未发布导学案", ... and "导学案" alone for the sent list.
    static QString titleOf(qint32 listKind);

    qint32 userId() const { return m_userId; }
    qint32 listKind() const { return m_listKind; }
    DataBrowser *browser() const { return m_browser; }
    UserTeachingCaseDataManager *manager() const { return m_manager; }
    int pageNo() const { return m_pageNo; }
    int pendingCount() const { return m_pending.size(); }
    int shownCount() const { return m_shown.size(); }
    // The case a row of the browser shows, or null.
    TeachCaseLocalItemPtr caseOfRow(const QUuid &row) const { return m_shown.value(row); }
    // The row showing a case (record guid, or case guid and class), or null.
    QUuid rowOfCase(const QUuid &guid, qint32 classId = -1) const;

    // Registers the export button once, only when `enable` is set.
    void AddExportFunction(bool enable);

    // Where an export is written; asks the teacher by default. Empty: cancelled.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &proposedName)>;
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    // Which file an import reads; asks the teacher by default. Empty: cancelled.
    using OpenFileChooser = std::function<QString(QWidget *parent)>;
    void setOpenFileChooser(OpenFileChooser chooser) { m_openFileChooser = std::move(chooser); }

    // Opens a received or own cloud case in the player (after its cover page).
    static void playCase(qint32 userId,
                         const TeachCaseLocalItemPtr &item,
                         const QUuid &recording,
                         const QString &caseFolder,
                         bool own,
                         bool viewed);

signals:
    void myWindowClose();
    // Opening a case of the sent list, or a viewed case with questions: the statistics windows
    // start from here once they are part of the module.
    void statisticsRequested(QUuid caseGuid, qint32 classId, bool questions);
    void playRequested(QUuid caseGuid, QUuid recording, QString caseFolder);

public slots:
    void OnWindowClose();
    void OnHomeClick();
    void OnFileOpen(QUuid row, QString name);
    void OnBroswerFolderOpen(QUuid folder, QSet<QUuid> folderSet);
    void OnBroswerQuery(QString text);
    void OnUserDefineFunc(QUuid functionId, GuidVector rows);
    void OnBroswerFilterChange(QString groupId, QString code);
    void OnFolderCreate(QString name, QUuid parent);
    void OnBroswerDataMove(GuidVector rows, QUuid target, QUuid from);
    void OnBroswerDataDelete(GuidVector rows, QUuid folder);
    void OnFolderRename(QUuid folder, QString name);
    void OnResourceRename(QUuid row, QString name, QUuid parent);
    void OnBroswerDelFolder(QUuid folder);
    void OnBroswerGradeChoose(QString code);
    void OnBroswerSubjectChoose(QString code);
    void OnBroswerBookChoose(QString guid);
    void OnBrowserFolderChooseSelectChange(QString type, QString gradeCode, QString subjectCode);
    void OnTeachingCaseItemNew(QUuid folder);
    void OnBrowserNeedMoreData();
    void OnBrowserNeedRefresh();

    void OnFilterInit(QUuid groupId, QString defaultCode, QVector<FilterItem> items);
    void OnTeachingCaseItemListGet(TeachCaseLocalItemListPtr list);
    void OnTeachingCaseItemUpdate(bool available, TeachCaseLocalItemPtr item);
    void OnFolderItemUpdate(const SyncFolderInfo &folder);
    void OnGradeInfoListGet(CodeNameList grades, QString currentCode);
    void OnSubjectListGet(CodeNameList subjects, QString currentCode);
    void OnChaptersLoad(ChapterInfosPtr chapters, QUuid current);
    void OnGetFolderTreeList(FolderInfosPtr folders, QUuid current);
    void OnBookListGet(BookResourceInfosPtr books, QUuid current);
    void OnRenameTeachingCase(qint32 flag, qint32 result, TeachingCaseRenameItemPtr item);
    void OnMoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnRemoveTeachingCase(qint32 flag, qint32 result, TeachingCaseOperateItemPtr item);
    void OnDownloaderState(QString caseGuid, DownloadState state, qint16 progress);
    void OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnUpdateError(qint32 flag, QUuid caseGuid, qint32 classId);
    void OnDownloadProgress(qint32 flag, QUuid caseGuid, qint32 classId, qint32 progress);

    // Data-layer answers received directly (the user's shared CommonData).
    void OnFolderCreate(qint32 flag, qint32 result, FolderSubmitInfoPtr info);
    void OnFolderRename(qint32 flag, qint32 result, QUuid guid, QString name);

    void OnGuidanceOnLocalCreated(TeachCaseLocalItemPtr item);

private:
    void setup();
    void connectBrowser();
    void connectManager();
    void handOverPage(bool reset, bool more);
    bool buildRow(const TeachCaseLocalItemPtr &item, ResourceDataItem *row);
    QDateTime listDate(const TeachCaseLocalItem &item) const;
    DownloadState downloadStateOf(const TeachCaseLocalItemPtr &item, bool start);
    QStringList filesOf(const TeachCaseLocalItem &item) const;
    void openDownloadedCase(const QUuid &row);
    bool userCheck();
    bool isLocal() const;
    qint32 operateKind() const;
    QVector<QUuid> recordGuidsOf(const GuidVector &rows) const;
    void dropRowsOf(const QVector<QUuid> &recordGuids);
    void message(const QString &text);
    void failed(const QString &text);
    void exportCase(const GuidVector &rows);
    void importCase();

    DataBrowser *m_browser = nullptr;
    UserTeachingCaseDataManager *m_manager = nullptr;
    qint32 m_listKind;
    qint32 m_userId;
    QHash<QUuid, TeachCaseLocalItemPtr> m_shown;
    QVector<TeachCaseLocalItemPtr> m_pending;
    qint16 m_stateCode = 0;
    qint32 m_pageNo = 1;
    QDateTime m_oldestShown;
    bool m_exportAdded = false;
    // The operations this window asked for: only their failures are reported here.
    QSet<qint32> m_ownFlags;
    QHash<qint32, QUuid> m_folderRemovals;
    SaveFileChooser m_saveFileChooser;
    OpenFileChooser m_openFileChooser;
};
