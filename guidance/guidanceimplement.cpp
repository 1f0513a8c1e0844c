/*
 * Implements the module object that the host creates through factory and drives through Init, Fini
 * and Notify. A process-wide atomic pointer makes factory hand out a single object, and lets the
 * module's windows reach it through instance() until the destructor clears it. Init removes
 * temporaries left by killed sessions, then creates the long-lived views and the player where they
 * are still null. Fini deletes them after the case windows that listen to them, then frees the
 * per-user sources and updaters. Notify records the current user in the shared guidance context
 * and hands the name to NotifyDispatch, while play, preview, createGuidance and save steer the
 * views through that same context.
 */
#include "guidanceimplement.h"

#include "authoring/coverpageview.h"
#include "authoring/guidancecreateview.h"
#include "authoring/guidancesaveview.h"
#include "authoring/videomarkview.h"
#include "casedataupdaters.h"
#include "casefiles.h"
#include "cases/teachingcasewindowmanager.h"
#include "cases/userteachingcasedatasource.h"
#include "caseupdaters.h"
#include "downloadservice.h"
#include "filedownloadlist.h"
#include "filezip.h"
#include "guidanceconstants.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "modulemanager.h"
#include "notifydispatch.h"
#include "player/qrecordplayerobject.h"
#include "qttranslations.h"
#include "record/copier.h"
#include "record/guidancecontext.h"
#include "record/recordingrecovery.h"
#include "record/recordingview.h"
#include "renderer/questionrednderer.h"
#include "schoolfilestore.h"
#include "userinterface.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopedValueRollback>

#include <atomic>

namespace {

// Packs and local copies killed in an earlier session left their temporaries in the case
// working folders and in the saved cases' folders; nothing else would ever look there again.
int removeStaleCaseTemporaries()
{
    // Adds up what the two cleaners report for each direct subfolder of the recording working root
    // and of the case store root. Subfolders that are symbolic links are not listed, so they are
    // not visited.
    int removed = 0;
    for (const QString &root : {RecordingRecovery::workingRoot(), teachingCaseRootDir()}) {
        const QFileInfoList folders =
            QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo &folder : folders) {
            removed += FileZip::RemoveStaleArchives(folder.filePath())
                       + Copier::removeStaleTemporaries(folder.filePath());
        }
    }
    return removed;
}

// A function-local static is built on first use, so the pointer exists before the first factory
// call whatever order the library's statics are initialised in. Being atomic, a load from another
// thread never sees a partly written value.
std::atomic<GuidanceImplement *> &processInstance()
{
    static std::atomic<GuidanceImplement *> pointer{nullptr};
    return pointer;
}

std::atomic<bool> &exportFlag()
{
    // Export stays off until SetGuidanceExport turns it on. The flag lives outside the object, so
    // guidanceExportAllowed can be static and needs no instance.
    static std::atomic<bool> allowed{false};
    return allowed;
}

} // namespace

int32_t GuidanceImplement::factory(ModuleInterface **module)
{
    // A null out-parameter is refused with -1, and nothing is created.
    if (!module)
        return -1;
    if (GuidanceImplement *existing = processInstance().load()) {
        *module = existing;
        return 0;
    }
    // The constructor is private, so this line is where the object is created.
    auto *created = new GuidanceImplement;
    processInstance().store(created);
    created->AddRef();
    *module = created;
    return 0;
}

GuidanceImplement *GuidanceImplement::instance()
{
    return processInstance().load();
}

GuidanceImplement::~GuidanceImplement()
{
    // Nobody may reach a destroyed module object through instance().
    GuidanceImplement *self = this;
    // The pointer is cleared only if it still names this object. If another object was registered
    // meanwhile, that one stays reachable, and self receives its address.
    processInstance().compare_exchange_strong(self, nullptr);
}

QString GuidanceImplement::id()
{
    return GuidanceConst::kGuidanceModule;
}

// Init may run more than once. The stale-file cleanup runs only on the first call after
// construction or after Fini, because Fini clears m_initialized. Translations are installed on
// every call. Views are made only where their pointer is null, so a second Init keeps the existing
// ones.
int32_t GuidanceImplement::Init()
{
    // Long-lived views are created here, each only once, as they come into the module.
    if (!m_initialized) {
        moduleLog(QStringLiteral("GuidanceImplement::Init"), QStringLiteral("module initialised"));
        // What fetches and uploads killed in an earlier session left behind.
        RemoveStaleDownloads();
        SchoolFileStore::removeStaleIncoming();
        removeStaleCaseTemporaries();
    }
    m_initialized = true;
    // File dialogs and Qt's own buttons in the module's windows speak the module's language.
    installQtTranslations();
    if (!m_recordingView) {
        m_recordingView = new RecordingView;
        // The recording view is both the sender and the context object, so the connection
        // disappears when Fini deletes the view. A finished lesson opens the save view through
        // save().
        QObject::connect(
            m_recordingView, &RecordingView::lessonFinished, m_recordingView, [this] { save(); });
    }
    if (!m_saveView)
        m_saveView = new GuidanceSaveView;
    if (!m_createView)
        m_createView = new GuidanceCreateView;
    if (!m_videoMarkView)
        m_videoMarkView = new VideoMarkView;
    if (!m_player)
        m_player = new QRecordPlayerObject;
    // Started with a teacher already signed in; otherwise the sign-in does this.
    if (UserInterface *user = getUserIDInterface())
        offerUnfinishedRecording(user);
    return 0;
}

int32_t GuidanceImplement::Fini()
{
    // Cleared first, so the next Init performs the stale-file cleanup again.
    m_initialized = false;
    // The case windows listen to the views below; they go first.
    TeachingCaseWindowManager::RemoveAllInstances();
    // Each pointer is reset right after delete. A later Init then recreates the view, and the
    // getters used by the dispatch handlers return null in the meantime rather than a dangling
    // pointer.
    delete m_saveView;
    m_saveView = nullptr;
    delete m_recordingView;
    m_recordingView = nullptr;
    delete m_createView;
    m_createView = nullptr;
    delete m_videoMarkView;
    m_videoMarkView = nullptr;
    delete m_player;
    m_player = nullptr;
    // After the views, the per-user case sources, the download list and the instances of all five
    // updater classes are freed, so no user's data outlives the module's windows.
    UserTeachingCaseDataSource::FreeAllInstances();
    FileDownLoadListManager::FreeInstance(15);
    UserGuidanceUpdater::FreeAllInstance();
    UserSendGuidanceUpdater::FreeAllInstance();
    UserSendGuidanceDataUpdater::FreeAllInstance();
    UserReceiveGuidanceUpdater::FreeAllInstance();
    UserReceiveGuidanceDataUpdater::FreeAllInstance();
    return 0;
}

int32_t GuidanceImplement::RecvFromNetwork(ProtocolPtr message)
{
    // The module speaks no network protocol.
    message.reset();
    return 0;
}

int32_t GuidanceImplement::Notify(const QString &name, QVariant *payload)
{
    // Without the host's user module, every notification is refused with -1 and nothing is
    // dispatched.
    UserInterface *user = getUserIDInterface();
    if (!user)
        return -1;
    const int userId = user->GetCurrentUserId();
    // The user id is written to the shared context before dispatch, even for names the table does
    // not know. Views that read the context therefore see whoever is signed in now.
    GuidanceContext::instance().userId = userId;
    const NotifyDispatch::Route route = NotifyDispatch::routeOf(name);
    // Unknown names are ignored and still return 0.
    if (route != NotifyDispatch::NoRoute)
        NotifyDispatch::dispatch(route, user, userId, payload);
    return 0;
}

int GuidanceImplement::SetGuidanceExport(bool allowed)
{
    // The flag changes only when the host has a user module. Otherwise the call returns -1 and the
    // previous value stays.
    if (!getUserIDInterface())
        return -1;
    exportFlag().store(allowed);
    return 0;
}

bool GuidanceImplement::guidanceExportAllowed()
{
    return exportFlag().load();
}

void GuidanceImplement::PlayMicroRecord(QString caseFolder)
{
    if (!m_player)
        return;
    // Watch-only mode is set before the shared play path runs. The call passes -1 for both user
    // ids, 0 for the class, teacher mode, no review, null ids, an empty name, adventure 0 and no
    // resources. Teacher mode selects mode 0, so both the toolbar and the desktop are hidden.
    m_player->setOnlyWatchMode(true);
    play(-1, -1, 0, true, false, QUuid(), QUuid(), QString(), caseFolder, 0, {});
}

long GuidanceImplement::play(int userId,
                             int sendUserId,
                             int classId,
                             bool isTeacher,
                             bool reviewMode,
                             const QUuid &caseId,
                             const QUuid &caseGuid,
                             const QString &name,
                             const QString &caseFolder,
                             signed char adventure,
                             const QVector<TeachingCaseProblem> &problems)
{
    if (!m_player)
        return 0;
    // A second open while the cover page waits for its answer (a double click on a row) would
    // stack a second cover page and start the case twice.
    if (m_startingPlay)
        return 0;
    // The guard is set for the whole call and set back to false on every return, including the
    // early ones below. A call that arrives while this one is still running, for example during
    // the cover page, returns 0 at once.
    QScopedValueRollback<bool> starting(m_startingPlay, true);
    // Mode 0 hides the toolbar and the desktop for a teacher; mode 1 hides only the desktop for a
    // student. The same mode shows them again if the cover page returns false, in which case the
    // player is left untouched.
    const int mode = isTeacher ? 0 : 1;
    hideGlobalUi(mode);
    if (m_coverBeforePlay && !CoverPageView::startWatching(caseFolder)) {
        showGlobalUi(mode);
        return 0;
    }
    m_player->setUserID(userId);
    m_player->setSendUserId(sendUserId);
    m_player->setClassID(classId);
    m_player->setIsTeacher(isTeacher);
    m_player->setCaseID(caseId);
    m_player->setReviewMode(reviewMode);
    m_player->setGuid(caseGuid);
    m_player->setName(name);
    m_player->setTitle(name);
    // Adventure mode applies only to students. A teacher with adventure 1 plays normally; a
    // student with any nonzero value gets adventure mode.
    m_player->setAdventureMode(!isTeacher && adventure != 0);
    m_player->open(caseFolder);
    // Only attachment resources reach the player, as name and guid pairs for its downloads; other
    // kinds are dropped. For example, three problems of which one is an attachment yield a single
    // item. These are pushed after open and before show.
    QVector<QDownloadItemSimple> attachments;
    for (const TeachingCaseProblem &problem : problems) {
        if (problem.type == TeachingCaseResourceKind::Attachment)
            attachments.append({problem.name, problem.guid});
    }
    m_player->pushDownloadResources(attachments);
    m_player->show();
    return 0;
}

void GuidanceImplement::OpenQuestions(int userId,
                                      const QUuid &caseId,
                                      const QVector<QUuid> &questionIds,
                                      const QVector<QUuid> &fileIds)
{
    if (m_player)
        m_player->OpenQuestions(userId, caseId, questionIds, fileIds);
}

QObject *GuidanceImplement::createQuestionView(int userId,
                                               bool notesMode,
                                               const QUuid &caseId,
                                               const QVector<QUuid> &questionIds,
                                               const QVector<QUuid> &fileIds)
{
    // Each question id becomes one case-question source of caseId, in the given order. The same id
    // list is passed to the renderer as its guids.
    Q_UNUSED(fileIds)
    auto sources = QuestionSourceListPtr::create();
    for (const QUuid &question : questionIds)
        sources->append({QuestionSource::CaseQuestion, caseId, question});
    QWidget *view = createQuestionRenderer(userId, notesMode, sources, questionIds);
    // A null view is logged with the number of questions and returned to the player as null.
    if (!view) {
        moduleLog(QStringLiteral("GuidanceImplement::createQuestionView"),
                  QStringLiteral("no question view for %1 questions").arg(questionIds.size()));
        return nullptr;
    }
    // createQuestionRenderer leaves the window hidden, so it is shown full screen and raised here.
    // It is returned as a QObject so the player can connect to its destroy signals.
    view->showFullScreen();
    view->activateWindow();
    view->raise();
    return view;
}

void GuidanceImplement::publishFromPlayer(const QString &name, const QUuid &caseGuid)
{
    // Nothing happens without a save view, or when checkUserLogin reports no signed-in user.
    if (m_saveView && m_saveView->checkUserLogin())
        m_saveView->showPublish(name, caseGuid);
}

UserInterface *GuidanceImplement::getUserIDInterface()
{
    ModuleInterface *module = nullptr;
    // Both a negative result and a null module count as "not found".
    if (g_module_manager->QueryModule(GuidanceConst::kUserModule, &module) < 0 || !module)
        return nullptr;
    module->Release();
    // The result is null when the module found does not implement UserInterface.
    return dynamic_cast<UserInterface *>(module);
}

void GuidanceImplement::createGuidance(const QUuid &folder,
                                       const QString &gradeCode,
                                       const QString &folderKind)
{
    // Resets the shared context for a new case. Name, remark and cover are cleared, folder, grade
    // and folder kind are set, and the guidance id is nulled, so nothing from a previously opened
    // case reaches the create view.
    GuidanceContext &context = GuidanceContext::instance();
    context.detail.folderGuid = folder;
    context.detail.name.clear();
    context.detail.remark.clear();
    context.detail.coverValue.clear();
    context.detail.gradeCode = gradeCode;
    context.detail.folderKind = folderKind;
    context.guidanceId = QUuid();
    if (m_createView)
        m_createView->show();
}

void GuidanceImplement::preview(const QUuid &caseGuid,
                                const QString &name,
                                const QString &unused,
                                const QString &gradeCode,
                                const QString &folderKind,
                                const QUuid &unusedGuid)
{
    Q_UNUSED(unused)
    Q_UNUSED(unusedGuid)
    const QString operation = QStringLiteral("GuidanceImplement::preview");
    const QString caseFolder = teachingCaseRootDir() + caseGuid.toString() + QLatin1Char('/');
    QJsonObject description;
    // A missing or unparsable description stops the preview before the context is touched, so the
    // previous case's context survives.
    if (readJsonObjectFile(caseFolder + CaseFiles::kDescription, description) != 0) {
        moduleLog(operation, QStringLiteral("parse .description failed."));
        return;
    }
    GuidanceContext &context = GuidanceContext::instance();
    context.guidanceId = caseGuid;
    // Missing keys give an empty string, which makes a null folder guid here. They likewise give
    // an empty remark and cover, an empty appendix and type 0.
    context.detail.folderGuid = QUuid(description.value(GuidanceConst::kKeyFolderGuid).toString());
    context.detail.name = name;
    context.detail.remark = description.value(GuidanceConst::kKeyRemark).toString();
    context.detail.coverValue = description.value(GuidanceConst::kKeyCoverImg).toString();
    context.detail.gradeCode = gradeCode;
    context.detail.folderKind = folderKind;

    const QJsonArray appendix = description.value(GuidanceConst::kKeyAppendix).toArray();
    const int type = description.value(GuidanceConst::kKeyGuidanceType).toInt(0);
    // The case type picks the view, and the appendix goes along as study materials. Any other
    // type, including a missing one, is only logged, and by then the context has already been
    // overwritten.
    if (type == GuidanceConst::kGuidanceTypeRecord) {
        if (m_recordingView) {
            m_recordingView->preview(caseFolder);
            m_recordingView->setStudyMaterials(appendix.toVariantList());
        }
    } else if (type == GuidanceConst::kGuidanceTypeVideo) {
        if (m_videoMarkView) {
            m_videoMarkView->loadLocal(caseFolder);
            m_videoMarkView->setStudyMaterials(appendix.toVariantList());
        }
    } else {
        moduleLog(operation, QStringLiteral("wrong guidance_type."));
    }
}

void GuidanceImplement::save()
{
    if (!m_saveView)
        return;
    // Reached from the recording view's lessonFinished signal. The type tells the save view that
    // its files are a recorded lesson.
    m_saveView->setGuidanceType(GuidanceConst::kGuidanceTypeRecord);
    m_saveView->show();
}

void GuidanceImplement::offerUnfinishedRecording(UserInterface *user)
{
    // A prompt needs a recording view and a signed-in teacher, meaning a user id above 0. Init and
    // the sign-in handler both call this.
    if (!m_recordingView || !user || user->GetCurrentUserId() <= 0 || !user->IsTeacher())
        return;
    m_recordingView->offerUnfinished();
}

void GuidanceImplement::saveVideoMark(const QString &videoFile)
{
    // The path is stored even when there is no save view, so markedVideoFile reports it either
    // way.
    m_markedVideoFile = videoFile;
    if (!m_saveView)
        return;
    m_saveView->setVideoPath(videoFile);
    m_saveView->setGuidanceType(GuidanceConst::kGuidanceTypeVideo);
    m_saveView->show();
}

QWidget *GuidanceImplement::createQuestionRenderer(int userId,
                                                   bool notesMode,
                                                   const QuestionSourceListPtr &sources,
                                                   const QVector<QUuid> &guids,
                                                   QWidget *parent)
{
    // parent may be null. The renderer receives its questions before it is returned, still hidden.
    auto *renderer = new QuestionRednderer(userId, notesMode, parent);
    renderer->SetQuestions(sources, guids);
    return renderer;
}
