/*
 * Backs the save scene for three jobs: save to the cloud, publish to classes, and save to a local
 * case folder. A cloud save validates its input and writes the description into the temporary
 * folder. The Compresser then packs, and FileUploadManager sends the package and attachments.
 * createCloudCase asks GuidanceData to create the case, and onGuidanceCreate either finishes or
 * goes on to publish. A local save copies the temporary folder's files into the case folder with a
 * Copier, and finishLocalSave then registers the case. m_busy refuses a second run until succeed()
 * or fail() ends the current one. The GuidanceContext singleton supplies and receives the case
 * detail, temporary folder and duration.
 */
#include "guidancesaveview.h"

#include "authoring/casedescription.h"
#include "authoring/coverchoice.h"
#include "authoring/folderchoosehelper.h"
#include "commondata.h"
#include "guidanceconstants.h"
#include "guidancedata.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "lessonpair.h"
#include "modulelog.h"
#include "qquickmessagebox.h"
#include "record/auxresourcemanager.h"
#include "casefiles.h"
#include "record/compresser.h"
#include "record/copier.h"
#include "record/guidancecontext.h"
#include "userinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QQmlContext>
#include <QSaveFile>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace {

// Display time in milliseconds for every message box in this file.
constexpr int kMessageMs = 1500;
// Longer names do not fit a case list row and are refused with a message rather than cut.
constexpr int kMaxNameLength = 50;

// Shown whenever no picture of the teacher could be written.
const char kDefaultHead[] = "qrc:/Image/default_head.png";

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

// The picture the host keeps for the teacher, as a JPEG beside the case's files (it travels in
// the package and the cover page shows it).
bool writeTeacherPicture(const QByteArray &encoded, const QString &path)
{
    // Bytes that do not decode give false, and the caller then keeps the default head.
    const QImage picture = QImage::fromData(encoded);
    if (picture.isNull())
        return false;
    // JPEG keeps no alpha, so the picture is painted over white first and transparent parts come
    // out white.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier picture
    // at the path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !opaque.save(&file, "JPG"))
        return false;
    return file.commit();
}

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // An empty size is stored in the description when there is no primary screen.
    return screen ? screen->geometry().size() : QSize();
}

} // namespace

GuidanceSaveView::GuidanceSaveView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/GuidanceSave.qml"), parent)
{
    registerDataMetaTypes();
    context->setContextProperty(QStringLiteral("GuidanceSaveHost"), this);
    // A cancel in the progress bar reaches whatever worker runs.
    if (root)
        connect(root, SIGNAL(stopProgress()), this, SIGNAL(stopProgress()));
    connect(this, &GuidanceSaveView::stopProgress, this, [this] {
        // A cancel outside a run is ignored, so a stale flag cannot end the next save.
        if (!m_busy)
            return;
        m_cancelRequested = true;
        // Files still waiting are dropped without a report of their own; when the one that was
        // being sent is already done, no report at all is coming to end the run.
        const bool uploading = m_creatingCase.isNull() && !uploadProgress.isEmpty()
                               && uploadsDone < uploadProgress.size();
        if (uploading && uploader) {
            uploader->StopUpload();
            // If the uploader stopped without a file in flight, no report will come, so the run
            // ends here. Otherwise the next UploadFinished or UploadFailed ends it.
            if (!uploader->isUploading()) {
                uploadProgress.clear();
                fail(QStringLiteral("上传到云失败"));
            }
        }
    });
}

GuidanceSaveView::~GuidanceSaveView()
{
    // Workers and the uploader report into this object; they go first.
    delete m_compresser;
    delete m_copier;
    delete uploader;
    uploader = nullptr;
}

void GuidanceSaveView::setGuidanceType(int type)
{
    // This decides what startPacking passes to the packer and which files save2Local copies.
    caseType = type;
}

void GuidanceSaveView::setVideoPath(const QString &path)
{
    videoPath = path;
}

GuidanceData *GuidanceSaveView::data()
{
    const int userId = GuidanceContext::instance().userId;
    if (guidanceData && guidanceData->userId() != userId) {
        // Another teacher signed in since: answers of the old object must not reach this one.
        delete guidanceData;
        guidanceData = nullptr;
    }
    if (!guidanceData) {
        // The two answer signals are connected once per object; a replacement object for a new
        // user gets its own connections.
        guidanceData = new GuidanceData(userId, this);
        connect(guidanceData,
                &GuidanceData::OnGuidanceCreate,
                this,
                &GuidanceSaveView::onGuidanceCreate);
        connect(guidanceData,
                &GuidanceData::OnGuidancePublish,
                this,
                &GuidanceSaveView::onGuidancePublish);
    }
    return guidanceData;
}

void GuidanceSaveView::show()
{
    GuidanceContext &context = GuidanceContext::instance();
    // Marks this view as the active one in the shared context.
    context.activeView = GuidanceContext::SaveViewActive;
    // Covers are sent once per view lifetime, padded with empty strings to 8 entries; for example,
    // 5 built-in URLs gain 3 empty ones.
    if (!coverModelSet) {
        QVariantList covers;
        for (const QString &url : CoverChoice::builtInUrls(appDir()))
            covers.append(url);
        while (covers.size() < 8)
            covers.append(QString());
        callScene("setCoverModel", {QVariant(covers)});
        coverModelSet = true;
    }
    // The teacher's picture, folders and classes are reloaded on each show, since the signed-in
    // user may have changed.
    sendTeacherInfo();
    if (!folderChooser)
        createFolderChooser();
    folderChooser->load();
    reloadClasses();
    const QString cover = CoverChoice::displayUrl(context.detail.coverValue, appDir());
    // The detail holds what rememberCase stored after the last save, so a re-save opens with the
    // previous name, remark and cover.
    callScene("initUI", {context.detail.name, context.detail.remark, cover});
    // The base show comes last, after the scene has been filled.
    FloatViewBase::show();
}

void GuidanceSaveView::sendTeacherInfo()
{
    QString teacher;
    QString head = QLatin1String(kDefaultHead);
    if (UserInterface *user = GuidanceImplement::getUserIDInterface()) {
        const UserPersonalInfo info = user->GetUserPersonalInfo(user->GetCurrentUserId());
        teacher = info.name;
        // The picture is written only when a temporary folder and picture bytes both exist;
        // otherwise the default head URL is sent.
        const QString tempDir = GuidanceContext::instance().tempDir;
        const QString path = tempDir + CaseFiles::kTeacherPicture;
        if (!tempDir.isEmpty() && !info.headPicture.isEmpty()
            && writeTeacherPicture(info.headPicture, path))
            head = QUrl::fromLocalFile(path).toString();
    }
    callScene("setTeacherInfo", {teacher, head});
}

void GuidanceSaveView::reloadClasses()
{
    QVariantList list;
    if (UserInterface *user = GuidanceImplement::getUserIDInterface()) {
        QVector<ClassesItem> classes;
        // A failed read or a missing module sends an empty list, which clears the scene's classes.
        if (user->GetUserClasses(user->GetCurrentUserId(), classes) >= 0) {
            for (const ClassesItem &item : qAsConst(classes))
                list.append(QVariantMap{{QStringLiteral("class_id"), item.Id},
                                        {QStringLiteral("class_name"), item.Name},
                                        {QStringLiteral("school_name"), item.SchoolName}});
        }
    }
    callScene("setClassesModel", {QVariant(list)});
}

void GuidanceSaveView::showPublish(const QString &caseName, const QUuid &caseGuid)
{
    // A blank name or null guid only logs the problem; no view is shown.
    if (caseName.trimmed().isEmpty() || caseGuid.isNull()) {
        moduleLog(QStringLiteral("GuidanceSaveView::showPublish"),
                  QStringLiteral("no case to publish."));
        return;
    }
    if (!checkUserLogin()) {
        QQuickMessageBox::warningMessage(
            QString(), QStringLiteral("无法连接学校服务器，请稍后再试"), kMessageMs);
        return;
    }
    name = caseName;
    // name and cloudGuid are what publishDirectly later publishes.
    cloudGuid = caseGuid;
    reloadClasses();
    callScene("showPublishView");
    hideGlobalUi(0);
}

void GuidanceSaveView::publishOnLocal(const QString &caseName,
                                      const QUuid &caseGuid,
                                      const QString &gradeCode,
                                      const QString &folderKind,
                                      const QUuid &caseFolderGuid)
{
    if (!checkUserLogin()) {
        QQuickMessageBox::warningMessage(
            QString(), QStringLiteral("无法连接学校服务器，请稍后再试"), kMessageMs);
        return;
    }
    // The description is read from the case's own folder under the teaching case root.
    localGuid = caseGuid;
    const QString caseFolder = teachingCaseRootDir() + localGuid.toString() + QLatin1Char('/');
    QJsonObject description;
    if (readJsonObjectFile(caseFolder + CaseFiles::kDescription, description) != 0) {
        moduleLog(QStringLiteral("GuidanceSaveView::publishOnLocal"),
                  QStringLiteral("parse .description file failed."));
        QQuickMessageBox::warningMessage(
            QString(), QStringLiteral("导学案文件已损坏，无法发布"), kMessageMs);
        return;
    }
    name = caseName;
    GuidanceContext &context = GuidanceContext::instance();
    // The temporary folder becomes the case folder itself, so the next writeDescription rewrites
    // that case's description in place.
    context.tempDir = caseFolder;
    context.guidanceId = localGuid;
    context.detail.folderGuid = caseFolderGuid;
    context.detail.name = caseName;
    context.detail.gradeCode = gradeCode;
    context.detail.folderKind = folderKind;
    context.detail.remark = description.value(QLatin1String("remark")).toString();
    context.detail.coverValue = description.value(QLatin1String("cover_img")).toString();
    context.duration = description.value(QLatin1String("duration")).toInt();
    // Question ids are reset and then refilled from the case's checkpoints file, and attachments
    // come from the description's appendix.
    AuxResourceManager *aux = AuxResourceManager::instance();
    aux->setQuestionIds(QVariantList());
    aux->setAttachments(description.value(QLatin1String("appendix")).toArray().toVariantList());
    // A description without guidance_type is treated as type 1.
    caseType = description.value(QLatin1String("guidance_type")).toInt(1);
    // The package is made from the case folder's own media.
    videoPath.clear();
    aux->questionIdsFromBookmark(caseFolder + CaseFiles::kCheckpoints);

    show();
    // show() runs first so the chooser and initUI are filled from the context just loaded before
    // the scene switches to publishing.
    callScene("publishLocal");
    hideGlobalUi(0);
}

void GuidanceSaveView::showGlobalUIWhenClose()
{
    showGlobalUi(0);
}

bool GuidanceSaveView::checkUserLogin()
{
    UserInterface *user = GuidanceImplement::getUserIDInterface();
    // Negative results from the access check count as no access, like the other user module calls
    // here.
    return user && user->CheckCloudAccess() >= 0;
}

QString GuidanceSaveView::coverFileProblem(const QString &url) const
{
    const QUrl parsed(url);
    // Only local files are checked by path; any other URL hands problemOf an empty path.
    return CoverChoice::problemOf(parsed.isLocalFile() ? parsed.toLocalFile() : QString());
}

void GuidanceSaveView::createFolderChooser()
{
    folderChooser = new FolderChooseHelper(this);
    // Without a root, the helper exists but nothing hears its signals, and getBook is never called
    // from the scene.
    if (!root)
        return;
    // The helper's signals call the scene functions of the same names.
    connect(folderChooser, SIGNAL(setGrades(QVariant)), root, SLOT(setGrades(QVariant)));
    connect(folderChooser, SIGNAL(setSubjects(QVariant)), root, SLOT(setSubjects(QVariant)));
    connect(folderChooser,
            SIGNAL(clearFolderTreeNode(QVariant)),
            root,
            SLOT(clearFolderTreeNode(QVariant)));
    connect(folderChooser,
            SIGNAL(createFolderTreeNode(QVariant, QVariant, QVariant, QVariant, QVariant)),
            root,
            SLOT(createFolderTreeNode(QVariant, QVariant, QVariant, QVariant, QVariant)));
    connect(folderChooser,
            SIGNAL(setBook(QVariant, QVariant, QVariant)),
            root,
            SLOT(setBook(QVariant, QVariant, QVariant)));
    connect(folderChooser,
            SIGNAL(setUserForlder(QVariant, QVariant)),
            root,
            SLOT(setUserForlder(QVariant, QVariant)));
    connect(folderChooser,
            SIGNAL(appendItemsToMode(QVariant, QVariant)),
            root,
            SLOT(appendItemsToMode(QVariant, QVariant)));
    // The scene reports subject index, then grade index, the same order getBook takes.
    connect(root, SIGNAL(ready2GetBook(int, int)), folderChooser, SLOT(getBook(int, int)));
}

QString GuidanceSaveView::gradeCodeAt(int index) const
{
    // Before the first show creates the helper, every index gives an empty code.
    return folderChooser ? folderChooser->gradeCode(index) : QString();
}

QString GuidanceSaveView::subjectCodeAt(int index) const
{
    return folderChooser ? folderChooser->subjectCode(index) : QString();
}

bool GuidanceSaveView::folderStillExists(const QUuid &folder) const
{
    CommonData *common = CommonData::Instance(GuidanceContext::instance().userId);
    FolderInfosPtr folders;
    if (common->GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders) < 0)
        return true; // the school cannot be read now; the save reports that itself
    for (const FolderInfo &info : qAsConst(*folders)) {
        if (info.guid == folder)
            return true;
    }
    BookResourceInfosPtr books;
    // Empty grade and subject codes are passed for the book list; each book's chapters are then
    // read with that book's own codes.
    if (common->GetBookList(QString(), QString(), books) < 0)
        return true;
    for (const BookResourceInfo &book : qAsConst(*books)) {
        if (book.guid == folder)
            return true;
        ChapterInfosPtr chapters;
        common->GetChapterList(book.gradeCode, book.subjectCode, book.guid, chapters);
        for (const ChapterInfo &chapter : qAsConst(*chapters)) {
            if (chapter.guid == folder)
                return true;
        }
    }
    return false;
}

QString GuidanceSaveView::inputProblem(const QString &trimmedName, const QUuid &folder) const
{
    // Checks run in order: empty name, then a name over 50 characters (51 is refused), then the
    // folder. A null folder means no choice was made and skips the store lookup.
    if (trimmedName.isEmpty())
        return QStringLiteral("导学案名字不能为空！");
    if (trimmedName.size() > kMaxNameLength)
        return QStringLiteral("导学案名字不能超过%1个字！").arg(kMaxNameLength);
    if (!folder.isNull() && !folderStillExists(folder))
        return QStringLiteral("所选目录已不存在，请重新选择");
    return QString();
}

bool GuidanceSaveView::writeDescription(const QString &coverImg,
                                        const QString &teacherName,
                                        const QString &gradeName,
                                        const QString &subjectName)
{
    const GuidanceContext &context = GuidanceContext::instance();
    CaseDescription description;
    description.guidanceType = caseType;
    // A null folder is written as an empty string rather than as guid text.
    description.folderGuid = folderGuid.isNull() ? QString() : folderGuid.toString();
    description.name = name;
    description.teacherName = teacherName;
    description.coverImg = coverImg;
    description.remark = remark;
    description.gradeName = gradeName;
    description.subjectName = subjectName;
    description.appendix = AuxResourceManager::instance()->attachments();
    description.durationMs = context.duration;
    description.screen = primaryScreenSize();
    QString error;
    // The description goes into the temporary folder; the local save copies it from there
    // afterwards.
    if (description.write(context.tempDir + CaseFiles::kDescription, &error))
        return true;
    moduleLog(QStringLiteral("GuidanceSaveView::writeDescription"), error);
    return false;
}

void GuidanceSaveView::save2Cloud(bool publish,
                                  QString folderGuidStr,
                                  int gradeIndex,
                                  QString gradeName,
                                  int subjectIndex,
                                  QString subjectName,
                                  QString teacherName,
                                  QString caseName,
                                  QString caseRemark,
                                  QVariant classes,
                                  int type)
{
    // A save while another runs only shows the busy message and touches no state.
    if (refuseWhileBusy())
        return;
    // Text that is not a guid gives a null QUuid, which is taken as no folder chosen.
    const QUuid folder(folderGuidStr);
    const QString problem = inputProblem(caseName.trimmed(), folder);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    m_cancelRequested = false;
    publishAfterCreate = publish;
    folderGuid = folder;
    // A grade index of -1 means no grade was chosen and leaves the code empty.
    gradeCode = gradeIndex >= 0 ? gradeCodeAt(gradeIndex) : QString();
    m_gradeIndex = gradeIndex;
    m_subjectIndex = subjectIndex;
    name = caseName.trimmed();
    remark = caseRemark;
    if (publish) {
        storeClasses(classes, type);
        // A publish needs classes, so this check comes before any packing work starts.
        if (classIds.isEmpty()) {
            fail(QStringLiteral("未选择分发班级！"));
            return;
        }
    }
    // From here on, every path must end in succeed() or fail() to clear m_busy and the progress
    // bar.
    m_busy = true;
    const QString tempDir = GuidanceContext::instance().tempDir;
    const CoverChoice::Resolved cover =
        CoverChoice::resolve(callScene("getCoverImgSrc"), appDir(), tempDir + CaseFiles::kCover);
    if (!cover.error.isEmpty()) {
        fail(cover.error);
        return;
    }
    // Kept for rememberCase once the case is created.
    m_coverImg = cover.value;
    if (!writeDescription(cover.value, teacherName, gradeName, subjectName)) {
        fail(QStringLiteral("打包导学案失败"));
        return;
    }
    startPacking();
}

void GuidanceSaveView::startPacking()
{
    auto *packer =
        new Compresser(caseType == GuidanceConst::kGuidanceTypeVideo ? videoPath : QString(), this);
    m_compresser = packer;
    connect(packer, &Compresser::progress, this, [this](int percent) {
        callScene("updateCompressProgress", {percent});
    });
    connect(packer, &Compresser::failed, this, [this, packer] {
        moduleLog(QStringLiteral("GuidanceSaveView::save2Cloud"), packer->errorString());
        fail(QStringLiteral("打包导学案失败"));
    });
    // A cancel that came after packing finished still ends the run here, before any upload starts.
    connect(packer, &Compresser::succeed, this, [this] {
        // The cancel came after the last piece was packed: the package stays unsent.
        if (m_cancelRequested) {
            fail(QStringLiteral("打包导学案失败"));
            return;
        }
        if (!startUpload())
            fail(QStringLiteral("上传到云失败"));
    });
    // The packer deletes itself after finished, whatever the outcome.
    connect(packer, &Compresser::finished, packer, &QObject::deleteLater);
    // A cancel reaches the packer directly as well as through the lambda set up in the
    // constructor.
    connect(this, &GuidanceSaveView::stopProgress, packer, &Compresser::stop);
    packer->start();
}

bool GuidanceSaveView::startUpload()
{
    // Per-run upload state is reset, so results from an earlier run cannot mix with this one.
    uploadedFileGuids.clear();
    uploadProgress.clear();
    packageFileGuid = QUuid();
    packagePath = GuidanceContext::instance().tempDir + CaseFiles::kPackage;
    if (!QFileInfo(packagePath).isFile()) {
        moduleLog(QStringLiteral("GuidanceSaveView::upload"),
                  QStringLiteral("guidance_path_ does not exist"));
        return false;
    }
    // The uploader is made once and reused, so its connections are made only once too.
    if (!uploader) {
        uploader = new FileUploadManager(15, this);
        connect(
            uploader, &FileUploadManager::uploaderState, this, &GuidanceSaveView::onUploaderState);
        connect(this, &GuidanceSaveView::stopProgress, uploader, &FileUploadManager::StopUpload);
    }
    // The package is always the first entry; uploadsDone counts finished files against the size of
    // this map.
    uploadProgress.insert(packagePath, 0);
    uploadsDone = 0;
    uploader->AddUploadFile(packagePath);
    // Missing attachments are logged and skipped, and repeated paths are added once. For example,
    // a package plus attachments a, a and a missing b gives a map of 2 entries.
    for (const QString &path : AuxResourceManager::instance()->attachments()) {
        if (!QFileInfo(path).isFile()) {
            moduleLog(QStringLiteral("GuidanceSaveView::upload"),
                      QStringLiteral("appendix missing: ") + path);
            continue;
        }
        if (uploadProgress.contains(path))
            continue;
        uploadProgress.insert(path, 0);
        uploader->AddUploadFile(path);
    }
    return true;
}

void GuidanceSaveView::onUploaderState(
    QString path, UploadState state, short progress, QString fileGuid, QString message)
{
    // Reports of a run that already ended (failed or stopped) change nothing.
    if (!uploadProgress.contains(path))
        return;
    switch (state) {
    case UploadProgressing: {
        // The bar shows the integer mean over all files; for example, the package at 100 and one
        // attachment at 40 gives 70.
        uploadProgress[path] = progress;
        int sum = 0;
        for (short value : qAsConst(uploadProgress))
            sum += value;
        callScene("updateUploadProgress", {sum / uploadProgress.size()});
        break;
    }
    case UploadFinished:
        uploadProgress[path] = 100;
        // The package's guid is kept apart because createCloudCase lists it as the Lesson
        // resource, and the others as attachments.
        if (path == packagePath)
            packageFileGuid = QUuid(fileGuid);
        else
            uploadedFileGuids.append(QUuid(fileGuid));
        // A cancel that reached the uploader just after this file was done dropped the files
        // still waiting without a report of their own: this report is the last one coming.
        if (m_cancelRequested) {
            uploader->StopUpload();
            uploadProgress.clear();
            fail(QStringLiteral("上传到云失败"));
            break;
        }
        // The create request is sent only when every file in the map has finished; with 2 entries,
        // the second finish triggers it.
        if (++uploadsDone == uploadProgress.size())
            createCloudCase();
        break;
    case UploadFailed:
        moduleLog(QStringLiteral("GuidanceSaveView::upload"),
                  path + QStringLiteral(": ") + message);
        // One failed file stops the rest and clears the map, so later reports change nothing.
        uploader->StopUpload();
        uploadProgress.clear();
        fail(QStringLiteral("上传到云失败"));
        break;
    default:
        break;
    }
}

void GuidanceSaveView::createCloudCase()
{
    const GuidanceContext &context = GuidanceContext::instance();
    auto item = TeachingCaseItemPtr::create();
    item->guid = QUuid::createUuid();
    item->name = name;
    item->gradeCode = gradeCode;
    item->remark = remark;
    item->userId = context.userId;
    item->folderGuid = folderGuid;
    // Duration is turned from milliseconds into whole seconds, rounded up: 1500 gives 2.
    item->duration = int(std::ceil(context.duration / 1000.0));
    // The lesson has order 0. Questions, then attachments, are numbered on from 1: with 2
    // questions and 1 attachment, they get 1, 2 and 3.
    item->resources.append({TeachingCaseResourceKind::Lesson, packageFileGuid, 0});
    int order = 0;
    for (const QUuid &question : AuxResourceManager::instance()->questionIds())
        item->resources.append({TeachingCaseResourceKind::Questions, question, ++order});
    for (const QUuid &file : qAsConst(uploadedFileGuids))
        item->resources.append({TeachingCaseResourceKind::Attachment, file, ++order});
    // Only the answer carrying this guid is handled by onGuidanceCreate.
    m_creatingCase = item->guid;
    data()->CreateGuidance(0, item);
}

void GuidanceSaveView::onGuidanceCreate(int flag, int result, TeachingCaseItemPtr item)
{
    Q_UNUSED(flag)
    if (!item || item->guid != m_creatingCase)
        return;
    m_creatingCase = QUuid();
    // A result of 0 means the create failed; any other value is success.
    if (result == 0) {
        fail(QStringLiteral("创建导学案失败"));
        return;
    }
    // The choice is remembered before publishing, so the next show restores it even when
    // publishing fails.
    rememberCase(m_coverImg, m_gradeIndex, m_subjectIndex);
    if (publishAfterCreate) {
        // m_busy stays set while the publish request is pending.
        publish(item->name, item->guid);
        return;
    }
    succeed(QStringLiteral("保存到云成功"));
    emit guidanceOnCloudCreated();
}

void GuidanceSaveView::storeClasses(const QVariant &classes, int type)
{
    publishMode = type;
    classIds.clear();
    // Ids go into a set, so a class chosen twice is sent once.
    for (const QVariant &id : classes.toList())
        classIds.insert(id.toInt());
}

void GuidanceSaveView::rememberCase(const QString &coverImg, int gradeIndex, int subjectIndex)
{
    GuidanceCaseDetail &detail = GuidanceContext::instance().detail;
    detail.name = name;
    detail.remark = remark;
    detail.coverValue = coverImg;
    detail.folderGuid = folderGuid;
    detail.gradeCode = gradeIndex >= 0 ? gradeCodeAt(gradeIndex) : QString();
    // folderKind is empty with no folder, a subject code when a subject row was chosen, and "USER"
    // otherwise. FolderChooseHelper::restoreChoice reads these same values back.
    if (folderGuid.isNull())
        detail.folderKind.clear();
    else
        detail.folderKind =
            subjectIndex >= 0 ? subjectCodeAt(subjectIndex) : QStringLiteral("USER");
}

void GuidanceSaveView::publish(const QString &caseName, const QUuid &caseGuid)
{
    // This ends the run quietly, with a log line and the progress bar hidden, but no message.
    if (caseName.isEmpty() || caseGuid.isNull()) {
        moduleLog(QStringLiteral("GuidanceSaveView::publish"),
                  QStringLiteral("no case to publish."));
        m_busy = false;
        callScene("hideProgress", {false});
        return;
    }
    auto item = TeachingCasePublishItemPtr::create();
    item->userId = GuidanceContext::instance().userId;
    item->caseGuid = caseGuid;
    // Each publish gets a fresh guid.
    item->publishGuid = QUuid::createUuid();
    item->caseName = caseName;
    item->publishMode = publishMode;
    item->classIds = classIds;
    m_busy = true;
    data()->PublishGuidance(0, item);
}

void GuidanceSaveView::publishDirectly(QVariant classes, int type)
{
    if (refuseWhileBusy())
        return;
    storeClasses(classes, type);
    if (classIds.isEmpty()) {
        fail(QStringLiteral("未选择分发班级！"));
        return;
    }
    m_cancelRequested = false;
    // This publishes whatever showPublish stored last.
    publish(name, cloudGuid);
}

void GuidanceSaveView::onGuidancePublish(int flag, int result, TeachingCasePublishItemPtr item)
{
    Q_UNUSED(flag)
    Q_UNUSED(item)
    if (result != 0) {
        succeed(QStringLiteral("发布成功"));
        emit guidancePublished();
    } else {
        fail(QStringLiteral("导学案发布失败"));
    }
}

void GuidanceSaveView::save2Local(QString folderGuidStr,
                                  int gradeIndex,
                                  QString gradeName,
                                  int subjectIndex,
                                  QString subjectName,
                                  QString teacherName,
                                  QString caseName,
                                  QString caseRemark)
{
    if (refuseWhileBusy())
        return;
    const QUuid folder(folderGuidStr);
    const QString problem = inputProblem(caseName.trimmed(), folder);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    GuidanceContext &context = GuidanceContext::instance();
    m_cancelRequested = false;
    folderGuid = folder;
    name = caseName.trimmed();
    remark = caseRemark;
    // State from an earlier local save is cleared before the new one is filled in.
    m_local = LocalSave();
    m_local.gradeIndex = gradeIndex;
    m_local.gradeName = gradeName;
    m_local.subjectIndex = subjectIndex;
    m_local.subjectName = subjectName;

    // A null guidanceId means the case was never saved locally, so a new folder with a fresh guid
    // is made. Otherwise the case's existing folder is reused.
    localGuid = context.guidanceId;
    m_local.newFolder = localGuid.isNull();
    if (m_local.newFolder)
        localGuid = QUuid::createUuid();
    m_local.destination = teachingCaseRootDir() + localGuid.toString() + QLatin1Char('/');
    // A re-saved case whose folder went meanwhile gets it back.
    if (!QDir().mkpath(m_local.destination)) {
        moduleLog(QStringLiteral("GuidanceSaveView::save2Local"), QStringLiteral("mkpath failed."));
        fail(QStringLiteral("保存到本地失败"));
        return;
    }
    m_busy = true;

    const QString tempDir = context.tempDir;
    QVector<CopyPair> pairs;
    // Record cases copy media and board; the media is settled by LessonPair before it is copied.
    if (caseType == GuidanceConst::kGuidanceTypeRecord) {
        LessonPair::settle(tempDir + CaseFiles::kMedia);
        pairs.append({tempDir + CaseFiles::kMedia, m_local.destination + CaseFiles::kMedia});
        pairs.append({tempDir + CaseFiles::kBoard, m_local.destination + CaseFiles::kBoard});
    } else if (caseType == GuidanceConst::kGuidanceTypeVideo) {
        // A re-saved case keeps the video it has; one whose video went meanwhile takes it again
        // from where the teacher picked it, or fails rather than list a case with nothing to play.
        const QString media = m_local.destination + CaseFiles::kMedia;
        // Only new cases, or re-saves whose media has gone, copy the picked video.
        if (m_local.newFolder || !QFileInfo::exists(media))
            pairs.append({videoPath, media});
    }
    // A custom cover waits in the temporary folder and goes into the case with the other files,
    // so a stopped re-save leaves the case's own cover too.
    CoverChoice::Resolved cover =
        CoverChoice::resolve(callScene("getCoverImgSrc"), appDir(), tempDir + CaseFiles::kCover);
    if (!cover.error.isEmpty()) {
        // Cleanup runs before the message, so a folder made by this save is removed on every early
        // failure.
        abandonLocalSave();
        fail(cover.error);
        return;
    }
    const QString destinationCover = m_local.destination + CaseFiles::kCover;
    // Only a custom cover waiting in the temporary folder is copied. The description then names
    // the destination copy, so it stays valid once the temporary folder goes.
    if (cover.value == QUrl::fromLocalFile(tempDir + CaseFiles::kCover).toString()) {
        pairs.append({tempDir + CaseFiles::kCover, destinationCover});
        cover.value = QUrl::fromLocalFile(destinationCover).toString();
    }
    if (!writeDescription(cover.value, teacherName, gradeName, subjectName)) {
        abandonLocalSave();
        fail(QStringLiteral("保存到本地失败"));
        return;
    }
    m_coverImg = cover.value;
    // The description is copied after it was written to the temporary folder above.
    pairs.append(
        {tempDir + CaseFiles::kDescription, m_local.destination + CaseFiles::kDescription});
    // Checkpoints and the teacher's picture are copied only when they exist.
    for (QLatin1String optional : {CaseFiles::kCheckpoints, CaseFiles::kTeacherPicture}) {
        if (QFileInfo::exists(tempDir + optional))
            pairs.append({tempDir + optional, m_local.destination + optional});
    }
    startCopy(pairs);
}

void GuidanceSaveView::startCopy(const QVector<QPair<QString, QString>> &pairs)
{
    // All or nothing: a stopped or failed re-save must not leave new media beside the old board.
    auto *copier = new Copier(pairs, this, CopyCommit::AllAtEnd);
    // Kept so the destructor can delete a copier that is still running.
    m_copier = copier;
    connect(copier, &Copier::progress, this, [this](int percent) {
        callScene("updateCopyProgress", {percent});
    });
    connect(copier, &Copier::failed, this, [this, copier] {
        moduleLog(QStringLiteral("GuidanceSaveView::save2Local"), copier->errorString());
        // A failed copy removes a folder made by this save; a re-saved case keeps its old files
        // because the copier commits only at the end.
        abandonLocalSave();
        fail(QStringLiteral("保存到本地失败"));
    });
    // finishLocalSave registers the case only after every file is in place.
    connect(copier, &Copier::succeed, this, &GuidanceSaveView::finishLocalSave);
    connect(copier, &Copier::finished, copier, &QObject::deleteLater);
    connect(this, &GuidanceSaveView::stopProgress, copier, &Copier::stop);
    copier->start();
}

void GuidanceSaveView::abandonLocalSave()
{
    // Only a folder this save made is taken away again; a re-saved case keeps its folder.
    if (m_local.newFolder && !m_local.destination.isEmpty())
        QDir(m_local.destination).removeRecursively();
}

void GuidanceSaveView::finishLocalSave()
{
    auto item = TeachCaseLocalItemPtr::create();
    item->guid = localGuid;
    // guid, caseGuid and the lesson resource all share the folder's guid.
    item->caseGuid = localGuid;
    item->folderGuid = folderGuid;
    item->name = name;
    // The create, edit and local times are all set to this one moment.
    item->createTime = QDateTime::currentDateTime();
    item->editTime = item->createTime;
    item->localTime = item->createTime;
    item->duration = int(std::ceil(GuidanceContext::instance().duration / 1000.0));
    // An index of -1 means no grade or subject was chosen, and those fields stay unset.
    if (m_local.gradeIndex != -1) {
        item->gradeCode = gradeCodeAt(m_local.gradeIndex);
        item->gradeText = m_local.gradeName;
    }
    if (m_local.subjectIndex != -1) {
        item->subjectCode = subjectCodeAt(m_local.subjectIndex);
        item->subjectText = m_local.subjectName;
    }
    item->remark = remark;
    TeachCaseResourceEntry resource;
    resource.guid = localGuid;
    resource.kind = TeachingCaseResourceKind::Lesson;
    item->resources.append(resource);
    // A result of 0 or less counts as failure; a folder made by this save is then removed.
    if (data()->UpdateLocalGuidance(item) <= 0) {
        moduleLog(QStringLiteral("GuidanceSaveView::save2Local"),
                  QStringLiteral("guidance: save2Local failed(UpdateLocalGuidance)."));
        abandonLocalSave();
        fail(QStringLiteral("保存到本地失败"));
        return;
    }
    // Saving this case again (the temporary folder stays until a new case starts) updates it
    // instead of making a second one.
    GuidanceContext::instance().guidanceId = localGuid;
    // rememberCase runs after the guid is stored, so a later show and save both refer to this
    // case.
    rememberCase(m_coverImg, m_local.gradeIndex, m_local.subjectIndex);
    emit guidanceOnLocalCreated(item);
    succeed(QStringLiteral("保存到本地成功"));
}

bool GuidanceSaveView::refuseWhileBusy()
{
    // Every save and publish entry point calls this first.
    if (!m_busy)
        return false;
    // The running save ends with its own message and takes the progress bar away then.
    QQuickMessageBox::warningMessage(QString(), QStringLiteral("正在保存，请稍候"), kMessageMs);
    return true;
}

void GuidanceSaveView::succeed(const QString &text)
{
    // succeed and fail both clear m_busy and close the progress bar; the flag tells the scene
    // whether the run succeeded.
    m_busy = false;
    QQuickMessageBox::informationMessage(QString(), text, kMessageMs);
    callScene("hideProgress", {true});
}

void GuidanceSaveView::fail(const QString &text)
{
    m_busy = false;
    QQuickMessageBox::warningMessage(QString(), text, kMessageMs);
    callScene("hideProgress", {false});
}
