/*
 * Shows one full list of a user's teaching cases in a DataBrowser and turns the browser's actions
 * into requests on a UserTeachingCaseDataManager, whose answer signals update the browser in turn.
 * The list kind fixed at construction picks the title, the buttons, the operate kind sent with
 * requests, and which date each row shows and is paged by. The manager delivers cases as one list:
 * it is queued in m_pending and handed to the browser a page at a time. Each shown row gets a
 * fresh uuid mapped to its item in m_shown, and every later lookup from a browser row goes through
 * that map. Each request returns a flag kept in m_ownFlags, so only the window that asked reports
 * a failure.
 */
#include "userteachingcasewindow.h"

#include "authoring/guidancesaveview.h"
#include "caseimport.h"
#include "commondata.h"
#include "databrowser.h"
#include "filezip.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "publicobjects.h"
#include "qquickmessagebox.h"
#include "userteachingcasedatamanager.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

#include <algorithm>

namespace {

// Title used by every message box this window shows. kMessageMs is how long the box stays, in
// milliseconds.
constexpr char kTitle[] = "提示";
constexpr int kMessageMs = 5000;
constexpr char kCaseIcon[] = "qrc:/view/qml/img/teachingcase1.png";
constexpr char kHomeIcon[] = "qrc:/Image/Image/Homepage.png";

// The icon set and tooltip of one custom browser button. id is parsed with QUuid, so it must be a
// uuid string; otherwise the button gets a null id.
struct FunctionButton
{
    const char *id;
    const char *disabled;
    const char *pressed;
    const char *normal;
    const char *toolTip;
};

const FunctionButton kNewFunction{TeachingCaseFunction::kNew,
                                  "qrc:/Image/Image/newgray.png",
                                  "qrc:/Image/Image/newpress.png",
                                  "qrc:/Image/Image/newnormal.png",
                                  "新建导学案"};
const FunctionButton kPublishFunction{TeachingCaseFunction::kPublish,
                                      "qrc:/view/qml/img/publishgray.png",
                                      "qrc:/view/qml/img/publishpress.png",
                                      "qrc:/view/qml/img/publish.png",
                                      "发布"};
const FunctionButton kDeleteFunction{TeachingCaseFunction::kDelete,
                                     "qrc:/Image/Image/deletegray.png",
                                     "qrc:/Image/Image/deletepress.png",
                                     "qrc:/Image/Image/deletenormal.png",
                                     "删除"};
// The export button has no normal icon. AddExportFunction passes the pressed icon in that slot
// instead.
const FunctionButton kExportFunction{TeachingCaseFunction::kExport,
                                     "qrc:/view/qml/img/export_gray.png",
                                     "qrc:/view/qml/img/export_press.png",
                                     "",
                                     "导出"};

// True for any code other than the three special entries (all, user-defined, local) that
// OnSubjectListGet adds around the manager's subjects.
bool isTextbookCode(const QString &code)
{
    return code != TeachingCaseSubject::kAll
           && code != TeachingCaseSubject::kUser
           && code != TeachingCaseSubject::kLocal;
}

} // namespace

UserTeachingCaseWindow::UserTeachingCaseWindow(QWidget *parent, qint32 userId, qint32 listKind)
    : QMainWindow(parent)
    , m_listKind(listKind)
    , m_userId(userId)
{
    // Registers DownloadState under its name so that it can be carried by queued signal
    // connections. This is done first, before any manager exists to emit such a signal.
    qRegisterMetaType<DownloadState>("DownloadState");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(titleOf(listKind));
    // Falls back to a 1366x768 size when there is no primary screen.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1366, 768);
    resize(screen.size());
    m_browser = new DataBrowser(this);
    m_browser->resize(screen.size());
    setCentralWidget(m_browser);
    connectBrowser();
    // connectManager() needs m_manager to exist. setup() calls m_manager->Init() only after both
    // sets of connections are made, so no early answer from the manager is missed.
    m_manager = new UserTeachingCaseDataManager(this, userId, listKind);
    connectManager();
    setup();
    GuidanceImplement *module = GuidanceImplement::instance();
    // Without the module or its save view, this window never hears about cases created locally.
    if (GuidanceSaveView *save = module ? module->getSaveView() : nullptr)
        connect(save,
                &GuidanceSaveView::guidanceOnLocalCreated,
                this,
                &UserTeachingCaseWindow::OnGuidanceOnLocalCreated);
    // Kept as members and called only when set. importCase and exportCase treat an empty path as a
    // cancel.
    m_openFileChooser = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent,
                                            QStringLiteral("导入导学案"),
                                            QString(),
                                            QStringLiteral("Guidance (*.guidance)"));
    };
    m_saveFileChooser = [](QWidget *parent, const QString &proposed) {
        return QFileDialog::getSaveFileName(
            parent, QStringLiteral("Save File"), proposed, QStringLiteral("Guidance (*.guidance)"));
    };
}

UserTeachingCaseWindow::~UserTeachingCaseWindow() = default;

// Any other list kind gets the generic title.
QString UserTeachingCaseWindow::titleOf(qint32 listKind)
{
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        return QStringLiteral("未发布导学案");
    case TeachingCaseListKind::StudentUnviewed:
        return QStringLiteral("未查看导学案");
    case TeachingCaseListKind::StudentViewed:
        return QStringLiteral("已查看导学案");
    case TeachingCaseListKind::TeacherPublished:
        return QStringLiteral("已发布导学案");
    default:
        return QStringLiteral("导学案");
    }
}

void UserTeachingCaseWindow::connectBrowser()
{
    using B = DataBrowser;
    using W = UserTeachingCaseWindow;
    connect(m_browser, &B::broswerCloseClick, this, &W::OnWindowClose);
    connect(m_browser, &B::broswerHomeClick, this, &W::OnHomeClick);
    connect(m_browser, &B::broswerItemOpen, this, &W::OnFileOpen);
    connect(m_browser, &B::broswerFolderOpen, this, &W::OnBroswerFolderOpen);
    connect(m_browser, &B::broswerQuery, this, &W::OnBroswerQuery);
    connect(m_browser, &B::userDefineFunc, this, &W::OnUserDefineFunc);
    connect(m_browser, &B::broswerFilter, this, &W::OnBroswerFilterChange);
    // qOverload picks the browser-request overloads of OnFolderCreate and OnFolderRename. The
    // other overloads handle the manager's answers.
    connect(m_browser, &B::folderCreate, this, qOverload<QString, QUuid>(&W::OnFolderCreate));
    connect(m_browser, &B::broswerDataMove, this, &W::OnBroswerDataMove);
    connect(m_browser, &B::broswerDataDelete, this, &W::OnBroswerDataDelete);
    connect(m_browser, &B::folderRename, this, qOverload<QUuid, QString>(&W::OnFolderRename));
    connect(m_browser, &B::resourceRename, this, &W::OnResourceRename);
    connect(m_browser, &B::broswerDelFolder, this, &W::OnBroswerDelFolder);
    connect(m_browser, &B::broswerGradeChoose, this, &W::OnBroswerGradeChoose);
    connect(m_browser, &B::broswerSubjectChoose, this, &W::OnBroswerSubjectChoose);
    connect(m_browser, &B::browserBookChoose, this, &W::OnBroswerBookChoose);
    connect(m_browser,
            &B::browserFolderChooseSelectChange,
            this,
            &W::OnBrowserFolderChooseSelectChange);
    connect(m_browser, &B::broswerNewItem, this, &W::OnTeachingCaseItemNew);
    connect(m_browser, &B::browserNeedMoreData, this, &W::OnBrowserNeedMoreData);
    connect(m_browser, &B::browserNeedRefresh, this, &W::OnBrowserNeedRefresh);
}

void UserTeachingCaseWindow::connectManager()
{
    using M = UserTeachingCaseDataManager;
    using W = UserTeachingCaseWindow;
    connect(m_manager, &M::FilterInit, this, &W::OnFilterInit);
    connect(m_manager, &M::TeachingCaseItemListGet, this, &W::OnTeachingCaseItemListGet);
    connect(m_manager, &M::TeachingCaseItemUpdate, this, &W::OnTeachingCaseItemUpdate);
    connect(m_manager, &M::FolderItemUpdate, this, &W::OnFolderItemUpdate);
    connect(m_manager, &M::GradeInfoListGet, this, &W::OnGradeInfoListGet);
    connect(m_manager, &M::SubjectListGet, this, &W::OnSubjectListGet);
    connect(m_manager, &M::ChaptersLoad, this, &W::OnChaptersLoad);
    connect(m_manager, &M::FolderListGet, this, &W::OnGetFolderTreeList);
    connect(m_manager, &M::BookListGet, this, &W::OnBookListGet);
    connect(m_manager, &M::RenameTeachingCase, this, &W::OnRenameTeachingCase);
    connect(m_manager, &M::MoveTeachingCase, this, &W::OnMoveTeachingCase);
    connect(m_manager, &M::RemoveTeachingCase, this, &W::OnRemoveTeachingCase);
    connect(m_manager, &M::DownloaderState, this, &W::OnDownloaderState);
    connect(m_manager, &M::UpdateFinished, this, &W::OnUpdateFinished);
    connect(m_manager, &M::UpdateError, this, &W::OnUpdateError);
    connect(m_manager, &M::DownloadProgress, this, &W::OnDownloadProgress);
}

void UserTeachingCaseWindow::setup()
{
    m_browser->SetHomeInfo(titleOf(m_listKind), QLatin1String(kHomeIcon));
    auto add = [this](const FunctionButton &f) {
        m_browser->ActiveUserDefineFuc(QUuid(f.id),
                                       QLatin1String(f.disabled),
                                       QLatin1String(f.pressed),
                                       QLatin1String(f.normal),
                                       QString::fromUtf8(f.toolTip));
    };
    // Only the teacher's unpublished list gets the new and publish buttons and the import command.
    // Every list gets delete.
    if (m_listKind == TeachingCaseListKind::TeacherUnpublished) {
        add(kNewFunction);
        add(kPublishFunction);
        m_browser->AddCommand(QUuid(TeachingCaseFunction::kImport), QStringLiteral("导入…"));
    }
    add(kDeleteFunction);
    // Init is the last step, after every connection and button is in place. Filters, folders and
    // the case list then arrive through the connected slots.
    m_manager->Init();
}

void UserTeachingCaseWindow::AddExportFunction(bool enable)
{
    // Adds the button at most once. Later calls with true are ignored, and false never removes it.
    if (!enable || m_exportAdded)
        return;
    m_exportAdded = true;
    const FunctionButton &f = kExportFunction;
    m_browser->ActiveUserDefineFuc(QUuid(f.id),
                                   QLatin1String(f.disabled),
                                   QLatin1String(f.pressed),
                                   QLatin1String(f.pressed),
                                   QString::fromUtf8(f.toolTip));
}

bool UserTeachingCaseWindow::isLocal() const
{
    return m_manager->isLocal();
}

// The unpublished list acts on the user's own cases, both student lists on received deliveries,
// and any other kind on sent ones.
qint32 UserTeachingCaseWindow::operateKind() const
{
    switch (m_listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        return TeachingCaseOperateKind::Own;
    case TeachingCaseListKind::StudentUnviewed:
    case TeachingCaseListKind::StudentViewed:
        return TeachingCaseOperateKind::Received;
    default:
        return TeachingCaseOperateKind::Sent;
    }
}

// The same date is shown in the row and used to keep paging in order. Unpublished rows use the
// edit time, viewed rows the view time, and every other kind the send time.
QDateTime UserTeachingCaseWindow::listDate(const TeachCaseLocalItem &item) const
{
    switch (m_listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        return item.editTime;
    case TeachingCaseListKind::StudentViewed:
        return item.viewTime;
    default:
        return item.sendTime;
    }
}

// Two passes, so that a row whose record guid equals guid wins over any row matched by case guid.
// A negative classId matches any class. Example: case C is shown twice, for classes 3 and 5;
// rowOfCase(C, 5) skips the class-3 row. Returns a null uuid when nothing shown matches.
QUuid UserTeachingCaseWindow::rowOfCase(const QUuid &guid, qint32 classId) const
{
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it) {
        if (it.value()->guid == guid)
            return it.key();
    }
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it) {
        if (it.value()->caseGuid == guid && (classId < 0 || it.value()->classId == classId))
            return it.key();
    }
    return {};
}

void UserTeachingCaseWindow::message(const QString &text)
{
    QQuickMessageBox::informationMessage(QString::fromUtf8(kTitle), text, kMessageMs);
}

void UserTeachingCaseWindow::failed(const QString &text)
{
    message(text);
    // A case operation often fails because the case changed elsewhere (removed, moved): look at
    // the school again so the list does not keep showing what is no longer there.
    if (!isLocal())
        m_manager->UpdateList(3);
}

// A missing user interface counts as unreachable, as does a negative CheckCloudAccess result.
bool UserTeachingCaseWindow::userCheck()
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    if (user && user->CheckCloudAccess() >= 0)
        return true;
    // The change would not reach the school: say so rather than do nothing without a word.
    message(QStringLiteral("无法连接学校服务器，操作未执行"));
    return false;
}

// ---- browser actions

void UserTeachingCaseWindow::OnWindowClose()
{
    emit myWindowClose();
    close();
}

void UserTeachingCaseWindow::OnHomeClick() {}

// Only lesson and question resources give files; any other kind, attachments included, is not
// fetched here. An empty result makes OnFileOpen ignore the row.
QStringList UserTeachingCaseWindow::filesOf(const TeachCaseLocalItem &item) const
{
    QStringList files;
    for (const TeachCaseResourceEntry &resource : item.resources) {
        // A question is fetched as its file, which has an id of its own.
        if (resource.kind == TeachingCaseResourceKind::Questions && !resource.fileGuid.isNull())
            files.append(resource.fileGuid.toString());
        else if (resource.kind == TeachingCaseResourceKind::Lesson
                 || resource.kind == TeachingCaseResourceKind::Questions)
            files.append(resource.guid.toString());
    }
    return files;
}

// In a local list everything counts as downloaded and the manager is not asked. Otherwise the
// manager reports the state of the case's files and, with start true, begins fetching them.
DownloadState UserTeachingCaseWindow::downloadStateOf(const TeachCaseLocalItemPtr &item, bool start)
{
    if (isLocal())
        return DownloadFinished;
    return m_manager->Download(item->caseGuid, filesOf(*item), start);
}

// Ignores unknown rows and cases with no files. For the unpublished and unviewed lists nothing
// more is fetched: the case opens at once if its files are present, otherwise only the download
// starts. For the other lists the case data is requested, and opening waits for OnUpdateFinished
// or OnUpdateError.
void UserTeachingCaseWindow::OnFileOpen(QUuid row, QString name)
{
    Q_UNUSED(name)
    const TeachCaseLocalItemPtr item = m_shown.value(row);
    if (!item || filesOf(*item).isEmpty())
        return;
    const DownloadState state = downloadStateOf(item, true);
    if (state == DownloadFinished)
        m_browser->UpdateResourceState(row, 3, 100);
    else
        m_browser->UpdateResourceState(row, 2, 0);
    if (m_listKind == TeachingCaseListKind::TeacherUnpublished
        || m_listKind == TeachingCaseListKind::StudentUnviewed) {
        if (state == DownloadFinished)
            openDownloadedCase(row);
        return;
    }
    m_manager->UpdateCaseData(0, item->caseGuid, item->classId);
    m_browser->UpdateResourceInkState(row, 2, 0);
}

// The order of decisions matters. The sent list always asks for statistics without questions. The
// viewed list asks with questions when any question resource exists. Otherwise a lesson resource
// is needed (the last one found wins), and the case is previewed in a local list or played from
// its folder otherwise.
void UserTeachingCaseWindow::openDownloadedCase(const QUuid &row)
{
    const TeachCaseLocalItemPtr item = m_shown.value(row);
    if (!item)
        return;
    qDebug() << "OpenTeachingCaseInfo" << item->caseGuid;
    if (m_listKind == TeachingCaseListKind::TeacherSent) {
        emit statisticsRequested(item->caseGuid, item->classId, false);
        return;
    }
    QUuid recording;
    bool questions = false;
    for (const TeachCaseResourceEntry &resource : qAsConst(item->resources)) {
        if (resource.kind == TeachingCaseResourceKind::Lesson)
            recording = resource.guid;
        else if (resource.kind == TeachingCaseResourceKind::Questions)
            questions = true;
    }
    if (questions && m_listKind == TeachingCaseListKind::StudentViewed) {
        emit statisticsRequested(item->caseGuid, item->classId, true);
        return;
    }
    if (recording.isNull())
        return;
    if (isLocal()) {
        if (GuidanceImplement *module = GuidanceImplement::instance())
            module->preview(
                item->caseGuid, item->name, QString(), item->gradeCode, item->subjectCode, QUuid());
        return;
    }
    // An empty folder path stops the case before playRequested is emitted or the player is called.
    const QString folder = PublicObjects::GetTeachingCaseFilePath(item->caseGuid);
    if (folder.isEmpty())
        return;
    emit playRequested(item->caseGuid, recording, folder);
    playCase(m_userId,
             item,
             recording,
             folder,
             m_listKind == TeachingCaseListKind::TeacherUnpublished,
             m_listKind == TeachingCaseListKind::StudentViewed);
}

// recording is not used here. Only attachment resources go to the player as problems, and any
// non-zero readMode is passed as 1.
void UserTeachingCaseWindow::playCase(qint32 userId,
                                      const TeachCaseLocalItemPtr &item,
                                      const QUuid &recording,
                                      const QString &caseFolder,
                                      bool own,
                                      bool viewed)
{
    Q_UNUSED(recording)
    GuidanceImplement *module = GuidanceImplement::instance();
    if (!module || !item)
        return;
    QVector<TeachingCaseProblem> problems;
    for (const TeachCaseResourceEntry &resource : item->resources) {
        if (resource.kind == TeachingCaseResourceKind::Attachment)
            problems.append({resource.kind, resource.guid, resource.name});
    }
    // A student plays a received delivery (its record guid); a teacher his own case.
    module->play(userId, item->sendUserId, item->classId, own, viewed, item->guid,
                 item->caseGuid, item->name, caseFolder, static_cast<signed char>(item->readMode != 0 ? 1 : 0),
                 problems);
}

void UserTeachingCaseWindow::OnBroswerFolderOpen(QUuid folder, QSet<QUuid> folderSet)
{
    m_manager->SetFolder(folder, folderSet);
}

void UserTeachingCaseWindow::OnBroswerQuery(QString text)
{
    m_manager->SetSearchText(text);
}

// Publish and export act only on the first selected row. Delete goes through the browser's own
// ask-and-delete path, which ends in OnBroswerDataDelete. New uses the browser's current folder.
void UserTeachingCaseWindow::OnUserDefineFunc(QUuid functionId, GuidVector rows)
{
    if (functionId == QUuid(TeachingCaseFunction::kExport)) {
        exportCase(rows);
    } else if (functionId == QUuid(TeachingCaseFunction::kImport)) {
        importCase();
    } else if (functionId == QUuid(TeachingCaseFunction::kPublish)) {
        const TeachCaseLocalItemPtr item =
            rows.isEmpty() ? TeachCaseLocalItemPtr() : m_shown.value(rows.first());
        GuidanceImplement *module = GuidanceImplement::instance();
        GuidanceSaveView *save = module ? module->getSaveView() : nullptr;
        if (!item || !save)
            return;
        // Local publishing passes the manager's current subject code, not the item's own.
        if (isLocal())
            save->publishOnLocal(item->name,
                                 item->caseGuid,
                                 item->gradeCode,
                                 m_manager->subjectCode(),
                                 item->folderGuid);
        else
            save->showPublish(item->name, item->caseGuid);
    } else if (functionId == QUuid(TeachingCaseFunction::kDelete)) {
        // The delete button removes the selection like the browser's own delete does.
        if (!rows.isEmpty()) {
            m_browser->selectResources(rows);
            m_browser->askDelete();
        }
    } else if (functionId == QUuid(TeachingCaseFunction::kNew)) {
        OnTeachingCaseItemNew(m_browser->currentFolder());
    }
}

// Local lists only. Zips the case's folder under teachingCaseRootDir() into the chosen file; the
// proposed file name is the case name plus ".guidance". A missing folder is reported the same way
// as a failed zip.
void UserTeachingCaseWindow::exportCase(const GuidVector &rows)
{
    if (!isLocal()) {
        message(QStringLiteral("本地导学案才提供此功能"));
        return;
    }
    const TeachCaseLocalItemPtr item =
        rows.isEmpty() ? TeachCaseLocalItemPtr() : m_shown.value(rows.first());
    if (!item)
        return;
    const QString target = m_saveFileChooser
                               ? m_saveFileChooser(this, item->name + QStringLiteral(".guidance"))
                               : QString();
    if (target.isEmpty())
        return;
    // The folder name is the guid's toString() form, braces included, appended with no separator
    // added.
    const QString folder = teachingCaseRootDir() + item->caseGuid.toString();
    FileZip zip;
    const bool ok = QFileInfo(folder).isDir() && zip.ZipDir(folder, target);
    message(ok ? QStringLiteral("导学案导出完成") : QStringLiteral("导学案导出失败"));
}

// On failure the importer's error text is shown as it is. The imported case always goes into the
// data source, but a row is added only in a local list and only if buildRow accepts it under the
// state filter. The success message appears either way.
void UserTeachingCaseWindow::importCase()
{
    const QString file = m_openFileChooser ? m_openFileChooser(this) : QString();
    if (file.isEmpty())
        return;
    QString error;
    const TeachCaseLocalItemPtr item = CaseImport::importPackage(m_userId, file, &error);
    if (!item) {
        message(error);
        return;
    }
    m_manager->dataSource()->addLocal(item);
    if (isLocal()) {
        ResourceDataItem row;
        if (buildRow(item, &row)) {
            m_shown.insert(row.id, item);
            m_browser->AddResourceNode(row);
        }
    }
    message(QStringLiteral("导学案导入完成"));
}

// A time filter of code 5 also asks the manager for a new list before the filter is passed on. The
// state code is kept for buildRow, so it affects only rows built from now on.
void UserTeachingCaseWindow::OnBroswerFilterChange(QString groupId, QString code)
{
    const QUuid group(groupId);
    if (group == QUuid(TeachingCaseFilter::kTimeGroup) && code.toInt() == 5)
        m_manager->UpdateList(0);
    if (group == QUuid(TeachingCaseFilter::kStateGroup))
        m_stateCode = static_cast<qint16>(code.toInt());
    m_manager->SetFilter(groupId, code);
}

void UserTeachingCaseWindow::OnFolderCreate(QString name, QUuid parent)
{
    if (!userCheck())
        return;
    // The returned flag marks the coming answer as this window's own.
    m_ownFlags.insert(m_manager->CreateFolder(name, parent));
}

// Rows that are no longer in m_shown are skipped without notice.
QVector<QUuid> UserTeachingCaseWindow::recordGuidsOf(const GuidVector &rows) const
{
    QVector<QUuid> guids;
    for (const QUuid &row : rows) {
        if (const TeachCaseLocalItemPtr item = m_shown.value(row))
            guids.append(item->guid);
    }
    return guids;
}

// from is unused. The connection check runs before the empty-selection check, so an unreachable
// server is reported even when nothing is selected.
void UserTeachingCaseWindow::OnBroswerDataMove(GuidVector rows, QUuid target, QUuid from)
{
    Q_UNUSED(from)
    if (isLocal()) {
        message(QStringLiteral("本地导学案不能移动"));
        return;
    }
    if (!userCheck())
        return;
    auto item = TeachingCaseOperateItemPtr::create();
    item->userId = m_userId;
    item->caseGuids = recordGuidsOf(rows);
    item->folderGuid = target;
    item->kind = operateKind();
    if (item->caseGuids.isEmpty())
        return;
    m_ownFlags.insert(m_manager->MoveCases(item));
}

// Local deletes skip the connection check and name cases by case guid; remote deletes name them by
// record guid. An empty list sends nothing.
void UserTeachingCaseWindow::OnBroswerDataDelete(GuidVector rows, QUuid folder)
{
    if (!isLocal() && !userCheck())
        return;
    auto item = TeachingCaseOperateItemPtr::create();
    item->userId = m_userId;
    item->caseGuids = isLocal() ? QVector<QUuid>() : recordGuidsOf(rows);
    if (isLocal()) {
        for (const QUuid &row : qAsConst(rows))
            if (const TeachCaseLocalItemPtr c = m_shown.value(row))
                item->caseGuids.append(c->caseGuid);
    }
    item->folderGuid = folder;
    item->kind = operateKind();
    if (item->caseGuids.isEmpty())
        return;
    m_ownFlags.insert(m_manager->RemoveCases(item));
}

void UserTeachingCaseWindow::OnFolderRename(QUuid folder, QString name)
{
    if (!userCheck())
        return;
    m_ownFlags.insert(m_manager->RenameFolder(folder, name));
}

// parent is unused. Local renames send the case guid, remote ones the record guid;
// OnRenameTeachingCase matches rows the same two ways.
void UserTeachingCaseWindow::OnResourceRename(QUuid row, QString name, QUuid parent)
{
    Q_UNUSED(parent)
    const TeachCaseLocalItemPtr item = m_shown.value(row);
    if (!item)
        return;
    if (!isLocal() && !userCheck())
        return;
    auto rename = TeachingCaseRenameItemPtr::create();
    rename->userId = m_userId;
    rename->caseGuid = isLocal() ? item->caseGuid : item->guid;
    rename->name = name;
    rename->kind = operateKind();
    m_ownFlags.insert(m_manager->RenameCase(rename));
}

// A folder delete is a remove request with a folder and no case guids. The folder is kept under
// its flag, so that OnRemoveTeachingCase drops the folder node only on success.
void UserTeachingCaseWindow::OnBroswerDelFolder(QUuid folder)
{
    if (!userCheck())
        return;
    auto item = TeachingCaseOperateItemPtr::create();
    item->userId = m_userId;
    item->folderGuid = folder;
    item->kind = operateKind();
    const qint32 flag = m_manager->RemoveCases(item);
    m_ownFlags.insert(flag);
    m_folderRemovals.insert(flag, folder);
}

void UserTeachingCaseWindow::OnBroswerGradeChoose(QString code)
{
    m_manager->SetGrade(code);
}

// Traced by code: "all" and "local" clear both the books and the folder tree. "user-defined"
// clears the books but keeps the tree, which is replaced when the manager sends its folders. A
// textbook subject clears nothing here. Folders are editable only under "user-defined".
void UserTeachingCaseWindow::OnBroswerSubjectChoose(QString code)
{
    // The manager sends the tree and books a subject has; a subject without them shows none.
    if (!isTextbookCode(code))
        m_browser->SetUpBookList({}, QUuid());
    if (code != TeachingCaseSubject::kUser && !isTextbookCode(code))
        m_browser->SetupFolderTreeData({}, QUuid());
    m_browser->SetFolderEditable(code == TeachingCaseSubject::kUser);
    m_manager->SetSubject(code);
}

void UserTeachingCaseWindow::OnBroswerBookChoose(QString guid)
{
    m_manager->SetBook(guid);
}

void UserTeachingCaseWindow::OnBrowserFolderChooseSelectChange(QString type,
                                                               QString gradeCode,
                                                               QString subjectCode)
{
    // The tree for the folder chooser is computed by the manager and set at once, with no answer
    // signal.
    m_browser->SetFolderChooseTree(m_manager->FolderChooseTree(type, gradeCode, subjectCode));
}

void UserTeachingCaseWindow::OnTeachingCaseItemNew(QUuid folder)
{
    if (GuidanceImplement *module = GuidanceImplement::instance())
        module->createGuidance(folder, m_manager->gradeCode(), m_manager->subjectCode());
}

// More rows are handed over only once at least a page is shown, so a list shorter than kPageSize
// never pages.
void UserTeachingCaseWindow::OnBrowserNeedMoreData()
{
    if (m_shown.size() >= kPageSize)
        handOverPage(false, true);
}

void UserTeachingCaseWindow::OnBrowserNeedRefresh()
{
    // Same request that failed() makes after a remote operation fails.
    m_manager->UpdateList(3);
}

// ---- manager answers

void UserTeachingCaseWindow::OnFilterInit(QUuid groupId,
                                          QString defaultCode,
                                          QVector<FilterItem> items)
{
    // Only the time, class and state groups get a title here.
    m_browser->AddFilters(groupId, defaultCode, items);
    if (groupId == QUuid(TeachingCaseFilter::kTimeGroup))
        m_browser->SetFilterTitle(groupId, QStringLiteral("时间"));
    else if (groupId == QUuid(TeachingCaseFilter::kClassGroup))
        m_browser->SetFilterTitle(groupId, QStringLiteral("班级"));
    else if (groupId == QUuid(TeachingCaseFilter::kStateGroup))
        m_browser->SetFilterTitle(groupId, QStringLiteral("状态"));
}

// A new list restarts paging: the map, the queue, the page number and the oldest date are cleared,
// and the first page replaces the browser content. A null list empties the browser.
void UserTeachingCaseWindow::OnTeachingCaseItemListGet(TeachCaseLocalItemListPtr list)
{
    m_shown.clear();
    m_pending.clear();
    m_pageNo = 1;
    m_oldestShown = QDateTime();
    if (list)
        m_pending = *list;
    handOverPage(true, false);
}

// Takes items from the front of m_pending until m_shown holds m_pageNo * kPageSize rows. Items
// rejected by buildRow are consumed and dropped, not kept for later. Example: on page 2 with
// 2*kPageSize - 3 rows shown, at most 3 rows are added. more=false refills the current pages after
// removals. reset replaces the browser's rows; otherwise they are appended.
void UserTeachingCaseWindow::handOverPage(bool reset, bool more)
{
    // A request for more with nothing left changes nothing, not even the page count.
    if (more && m_pending.isEmpty())
        return;
    if (more)
        ++m_pageNo;
    QVector<ResourceDataItem> batch;
    int taken = 0;
    while (taken < m_pending.size() && m_shown.size() < m_pageNo * kPageSize) {
        const TeachCaseLocalItemPtr item = m_pending.at(taken++);
        ResourceDataItem row;
        if (!buildRow(item, &row))
            continue;
        m_shown.insert(row.id, item);
        batch.append(row);
        const QDateTime date = listDate(*item);
        // The first row sets the oldest date even when its date is invalid; a later invalid date
        // never replaces it.
        if (!m_oldestShown.isValid() || (date.isValid() && date < m_oldestShown))
            m_oldestShown = date;
    }
    // Removes every item examined, including those buildRow rejected.
    m_pending.remove(0, taken);
    if (reset)
        m_browser->SetupResourceListData(batch);
    else
        m_browser->AddResourceListData(batch);
}

// Returns false to hide the item under the state filter: code 1 hides downloaded cases, code 2
// hides cases not downloaded, and any other code shows all. Outside the unpublished and unviewed
// lists, "downloaded" also needs a local time or a local list. Each call makes a new random row
// id, so the same item built twice gives two rows.
bool UserTeachingCaseWindow::buildRow(const TeachCaseLocalItemPtr &item, ResourceDataItem *row)
{
    const DownloadState download = downloadStateOf(item, false);
    const bool kindWithoutLocalMark = m_listKind == TeachingCaseListKind::TeacherUnpublished
                                      || m_listKind == TeachingCaseListKind::StudentUnviewed;
    const bool downloaded = download == DownloadFinished
                            && (kindWithoutLocalMark || item->localTime.isValid() || isLocal());
    if (m_stateCode == 1 && downloaded)
        return false;
    if (m_stateCode == 2 && !downloaded)
        return false;
    row->id = QUuid::createUuid();
    row->name = item->name;
    row->icon = QLatin1String(kCaseIcon);
    row->date = listDate(*item);
    row->downloadState = download;
    row->progress = download == DownloadFinished ? 100 : 0;
    row->text1 = item->gradeText;
    row->text2 = item->subjectText;
    row->state = kindWithoutLocalMark || item->localTime.isValid() ? ResourceAvailable
                                                                   : ResourceNotAvailable;
    return true;
}

// Applies one change from the source, for remote lists only. A case gone from the source leaves
// both the queue and the browser, and the pages are refilled. A shown case is replaced in place
// and renamed if its name changed. A case already queued is ignored. Otherwise it is queued or
// shown at once, by date.
void UserTeachingCaseWindow::OnTeachingCaseItemUpdate(bool available, TeachCaseLocalItemPtr item)
{
    if (isLocal() || !item)
        return;
    const QUuid row = rowOfCase(item->caseGuid, item->classId);
    if (!available) {
        // Also drop it from what is still to come.
        m_pending.erase(std::remove_if(m_pending.begin(),
                                       m_pending.end(),
                                       [&item](const TeachCaseLocalItemPtr &p) {
                                           return p->guid == item->guid;
                                       }),
                        m_pending.end());
        if (!row.isNull()) {
            m_browser->DelResourceNode(row);
            m_shown.remove(row);
            // Keep the pages handed over full.
            handOverPage(false, false);
        }
        return;
    }
    if (!row.isNull()) {
        const TeachCaseLocalItemPtr shown = m_shown.value(row);
        // The source may hand a new record for the same case: keep the freshest.
        m_shown.insert(row, item);
        if (shown->name != item->name)
            m_browser->RenameResourceNode(row, item->name);
        return;
    }
    for (const TeachCaseLocalItemPtr &p : qAsConst(m_pending)) {
        if (p->guid == item->guid)
            return;
    }
    const QDateTime date = listDate(*item);
    // When the pages are full and the case is older than every shown row, it is queued before the
    // first older pending item, so the queue stays newest first. Example: pending dates 9, 7, 4
    // and a new date 6 put it before 4. Otherwise it is shown at once, even past the page size.
    if (m_shown.size() >= m_pageNo * kPageSize && m_oldestShown.isValid() && date < m_oldestShown) {
        auto at = std::find_if(m_pending.begin(),
                               m_pending.end(),
                               [&](const TeachCaseLocalItemPtr &p) { return listDate(*p) < date; });
        m_pending.insert(at, item);
        return;
    }
    ResourceDataItem newRow;
    // Even a newer case may be rejected by the state filter and then is not kept anywhere.
    if (!buildRow(item, &newRow))
        return;
    m_shown.insert(newRow.id, item);
    m_browser->AddResourceNode(newRow);
}

void UserTeachingCaseWindow::OnFolderItemUpdate(const SyncFolderInfo &folder)
{
    // System folders get node type 1 and all others 2, the same mapping the folder tree uses.
    if (folder.available)
        m_browser->AddFolderNode(folder.guid,
                                 folder.parentGuid,
                                 folder.name,
                                 QString(),
                                 folder.type == FolderType::System ? 1 : 2);
    else
        m_browser->DelFolderNode(folder.guid);
}

void UserTeachingCaseWindow::OnGradeInfoListGet(CodeNameList grades, QString currentCode)
{
    QVector<GradeNodeInfo> nodes;
    for (const auto &grade : qAsConst(grades))
        nodes.append({grade.first, grade.second});
    m_browser->SetupGradeList(nodes, currentCode);
}

// The manager's subjects are framed by "all" first and "user-defined" last, with "local" added
// only for the unpublished list. Folder editing follows the current code, as in
// OnBroswerSubjectChoose.
void UserTeachingCaseWindow::OnSubjectListGet(CodeNameList subjects, QString currentCode)
{
    QVector<SubjectNodeInfo> nodes{
        {TeachingCaseSubject::kAll, QStringLiteral("全部")}};
    for (const auto &subject : qAsConst(subjects))
        nodes.append({subject.first, subject.second});
    nodes.append({TeachingCaseSubject::kUser, QStringLiteral("自定义")});
    if (m_listKind == TeachingCaseListKind::TeacherUnpublished)
        nodes.append({TeachingCaseSubject::kLocal, QStringLiteral("本地")});
    m_browser->SetupSubjectList(nodes, currentCode);
    m_browser->SetFolderEditable(currentCode == TeachingCaseSubject::kUser);
}

// Chapter trees are read-only, and every node gets type 1. A null list clears the tree.
void UserTeachingCaseWindow::OnChaptersLoad(ChapterInfosPtr chapters, QUuid current)
{
    QVector<FolderTreeNodeData> nodes;
    if (chapters) {
        for (const ChapterInfo &chapter : qAsConst(*chapters))
            nodes.append({chapter.guid, chapter.parentGuid, chapter.name, QString(), 1});
    }
    m_browser->SetFolderEditable(false);
    m_browser->SetupFolderTreeData(nodes, current);
}

void UserTeachingCaseWindow::OnGetFolderTreeList(FolderInfosPtr folders, QUuid current)
{
    QVector<FolderInfo> sorted = folders ? *folders : QVector<FolderInfo>();
    // System folders first, then by name; the tree keeps parents above their children anyway.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FolderInfo &a, const FolderInfo &b) {
        if (a.isSystem() != b.isSystem())
            return a.isSystem();
        return a.name.localeAwareCompare(b.name) < 0;
    });
    QVector<FolderTreeNodeData> nodes;
    for (const FolderInfo &folder : qAsConst(sorted))
        nodes.append(
            {folder.guid, folder.parentGuid, folder.name, QString(), folder.isSystem() ? 1 : 2});
    // The tree of user folders can be edited, unlike a chapter tree. A null list clears it.
    m_browser->SetFolderEditable(true);
    m_browser->SetupFolderTreeData(nodes, current);
}

void UserTeachingCaseWindow::OnBookListGet(BookResourceInfosPtr books, QUuid current)
{
    QVector<BookNodeInfo> nodes;
    if (books) {
        for (const BookResourceInfo &book : qAsConst(*books))
            nodes.append({book.guid, book.name});
    }
    m_browser->SetUpBookList(nodes, current);
}

// The flag is removed on every answer so that m_ownFlags does not grow. Only the window that asked
// reports a failure, but every window renames its matching rows. A local list also matches by case
// guid, because local renames send the case guid.
void UserTeachingCaseWindow::OnRenameTeachingCase(qint32 flag,
                                                  qint32 result,
                                                  TeachingCaseRenameItemPtr item)
{
    const bool mine = m_ownFlags.remove(flag);
    if (result <= 0 || !item) {
        if (mine)
            failed(QStringLiteral("导学案重命名失败"));
        return;
    }
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it.value()->guid == item->caseGuid
            || (isLocal() && it.value()->caseGuid == item->caseGuid)) {
            it.value()->name = item->name;
            m_browser->RenameResourceNode(it.key(), item->name);
        }
    }
}

// Shown rows go when their record guid or case guid is listed, pending items only by record guid.
// The browser rows are then deleted and the pages refilled.
void UserTeachingCaseWindow::dropRowsOf(const QVector<QUuid> &recordGuids)
{
    GuidVector rows;
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (recordGuids.contains(it.value()->guid) || recordGuids.contains(it.value()->caseGuid)) {
            rows.append(it.key());
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
    m_pending.erase(std::remove_if(m_pending.begin(),
                                   m_pending.end(),
                                   [&](const TeachCaseLocalItemPtr &p) {
                                       return recordGuids.contains(p->guid);
                                   }),
                    m_pending.end());
    m_browser->DelData(rows);
    // Refill the pages already handed over.
    handOverPage(false, false);
}

// The browser moves the rows to the target folder. When the manager's CountInFolderSet for that
// folder is negative, the rows are also dropped from this list.
void UserTeachingCaseWindow::OnMoveTeachingCase(qint32 flag,
                                                qint32 result,
                                                TeachingCaseOperateItemPtr item)
{
    const bool mine = m_ownFlags.remove(flag);
    if (result <= 0 || !item) {
        if (mine)
            failed(QStringLiteral("导学案移动失败"));
        return;
    }
    m_browser->MoveData(item->caseGuids, item->folderGuid);
    if (m_manager->CountInFolderSet(item->folderGuid) < 0)
        dropRowsOf(item->caseGuids);
}

// Rows go when the remove succeeds and, in a local list, whatever the result. take() clears the
// remembered folder in every case, but its node is deleted only on success.
void UserTeachingCaseWindow::OnRemoveTeachingCase(qint32 flag,
                                                  qint32 result,
                                                  TeachingCaseOperateItemPtr item)
{
    const bool mine = m_ownFlags.remove(flag);
    if (item && !item->caseGuids.isEmpty() && (result > 0 || isLocal()))
        dropRowsOf(item->caseGuids); // what went is gone, even when part of it failed
    if (result <= 0 && mine)
        failed(QStringLiteral("导学案删除失败"));
    const QUuid folder = m_folderRemovals.take(flag);
    if (result > 0 && !folder.isNull())
        m_browser->DelFolderNode(folder);
}

// Matches the guid's string form, so caseGuid must be in QUuid::toString() form. Every row of the
// case is updated, since one case can be shown for several classes.
void UserTeachingCaseWindow::OnDownloaderState(QString caseGuid,
                                               DownloadState state,
                                               qint16 progress)
{
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it) {
        if (it.value()->caseGuid.toString() == caseGuid)
            m_browser->UpdateResourceState(it.key(), state, progress);
    }
}

// flag is ignored, so every window showing the case reacts. Setting localTime counts the case as
// downloaded in buildRow and lets OnUpdateError fall back to it later.
void UserTeachingCaseWindow::OnUpdateFinished(qint32 flag, QUuid caseGuid, qint32 classId)
{
    Q_UNUSED(flag)
    const QUuid row = rowOfCase(caseGuid, classId);
    if (row.isNull())
        return;
    m_browser->UpdateResourceInkState(row, 3, 100);
    // row is a key taken from m_shown, so the item is found.
    const TeachCaseLocalItemPtr item = m_shown.value(row);
    // A first open marks the local copy and goes on opening, instead of waiting for a second
    // click.
    if (!item->localTime.isValid())
        item->localTime = QDateTime::currentDateTime();
    if (downloadStateOf(item, false) == DownloadFinished)
        openDownloadedCase(row);
}

// When the case was opened before, the error is treated as finished and the local copy opens.
// Otherwise the row is marked with ink state 4 and userCheck reports if the server cannot be
// reached.
void UserTeachingCaseWindow::OnUpdateError(qint32 flag, QUuid caseGuid, qint32 classId)
{
    const QUuid row = rowOfCase(caseGuid, classId);
    if (row.isNull())
        return;
    const TeachCaseLocalItemPtr item = m_shown.value(row);
    if (item->localTime.isValid()) {
        OnUpdateFinished(flag, caseGuid, classId);
        return;
    }
    m_browser->UpdateResourceInkState(row, 4, 0);
    userCheck();
}

void UserTeachingCaseWindow::OnDownloadProgress(qint32 flag,
                                                QUuid caseGuid,
                                                qint32 classId,
                                                qint32 progress)
{
    Q_UNUSED(flag)
    const QUuid row = rowOfCase(caseGuid, classId);
    // Only the data-update progress is shown here; file downloads go through OnDownloaderState.
    if (!row.isNull())
        m_browser->UpdateResourceInkState(row, 2, progress);
}

void UserTeachingCaseWindow::OnFolderCreate(qint32 flag, qint32 result, FolderSubmitInfoPtr info)
{
    // Every window of the user hears the answer; the one that asked reports a failure.
    const bool mine = m_ownFlags.remove(flag);
    if (result <= 0 || !info) {
        if (mine)
            message(QStringLiteral("文件夹创建失败"));
        return;
    }
    // The node is added only for this window's list kind, and only while "user-defined" is
    // selected, because only that subject shows this folder tree.
    if (info->listKind != m_listKind
        || m_manager->subjectCode() != TeachingCaseSubject::kUser)
        return;
    m_browser->AddFolderNode(info->guid,
                             info->parentGuid,
                             info->name,
                             QString(),
                             info->type == FolderType::System ? 1 : 2);
}

void UserTeachingCaseWindow::OnFolderRename(qint32 flag, qint32 result, QUuid guid, QString name)
{
    const bool mine = m_ownFlags.remove(flag);
    if (result <= 0) {
        if (mine)
            message(QStringLiteral("文件夹重命名失败"));
        return;
    }
    // Every window renames the node, not only the one that asked.
    m_browser->RenameFolderNode(guid, name);
}

// The case goes into the data source whenever there is one, but only a local list shows it. A row
// with the same case guid is renamed in place; otherwise a new row is added if the state filter
// allows it.
void UserTeachingCaseWindow::OnGuidanceOnLocalCreated(TeachCaseLocalItemPtr item)
{
    if (item)
        m_manager->dataSource()->addLocal(item);
    if (!isLocal() || !item)
        return;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it.value()->caseGuid == item->caseGuid) {
            it.value()->name = item->name;
            m_browser->RenameResourceNode(it.key(), item->name);
            return;
        }
    }
    ResourceDataItem row;
    if (!buildRow(item, &row))
        return;
    m_shown.insert(row.id, item);
    m_browser->AddResourceNode(row);
}
