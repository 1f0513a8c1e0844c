/*
 * Runs the window where a teacher marks up their own video. startMark or loadLocal resets the
 * shared AuxResourceManager and the scene's marks, starts the load timer, sets the video and shows
 * the window. watchVideoLoad stops the timer once the player is playing with a length; a timeout
 * or a player error goes to onVideoError. Insert requests from the footer go to the manager, and
 * the manager's answers come back to the footer only while GuidanceContext::activeView names this
 * window. onDoneMark moves into a fresh temporary folder, writes the marks there, and passes the
 * video path to GuidanceImplement::saveVideoMark.
 */
#include "videomarkview.h"

#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "qquickmessagebox.h"
#include "record/auxresourcemanager.h"
#include "casefiles.h"
#include "record/guidancecontext.h"
#include "record/questiondownload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWindow>

namespace {

// Done's steps are logged in these words; each failure leaves the next step to run.
void logDoneFailure(const char *step, int code)
{
    // Logs which Done step failed and with what code; the caller then carries on with the next
    // step.
    ModuleLog::instance().write(QStringLiteral("video_mark_view: save %1 failed. errno = %2")
                                    .arg(QLatin1String(step))
                                    .arg(code));
}

// This is the default chooser. The dialog returns an empty string when cancelled, which startMark
// treats as "do nothing".
QString askForVideo()
{
    return QFileDialog::getOpenFileName(
        nullptr,
        QStringLiteral("选择视频"),
        QString(),
        QStringLiteral("视频文件 (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.flv *.wmv *.mpg *.mpeg "
                       "*.ts);;所有文件 (*)"));
}

// Done starts a new temporary folder; what the previous one holds (a re-saved case's cover,
// materials kept there) comes along, so nothing the teacher chose is left behind. The checkpoint
// file is written afresh.
void carryForward(const QString &from, const QString &to)
{
    // Nothing to carry when there was no previous folder, when it is the same folder, or when it
    // is no longer a directory.
    if (from.isEmpty() || from == to || !QFileInfo(from).isDir())
        return;
    const QDir source(from);
    // Walks every file, including hidden ones, in all subfolders. Folders are recreated through
    // mkpath below, so empty ones are not carried.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        // The checkpoints file is skipped because onDoneMark writes a new one right after this.
        if (relative == QLatin1String(CaseFiles::kCheckpoints))
            continue;
        // Plain concatenation, so to must end with a separator, as context.tempDir +
        // CaseFiles::kCheckpoints also assumes. Example: from "/t/a/", file "/t/a/img/c.png",
        // relative "img/c.png", target "/t/b/img/c.png".
        const QString target = to + relative;
        QDir().mkpath(QFileInfo(target).path());
        // A file already in the new folder is kept, not overwritten. A failed copy is only logged
        // and the walk goes on.
        if (!QFile::exists(target) && !QFile::copy(file, target))
            moduleLog(QStringLiteral("VideoMarkView::onDoneMark"),
                      QStringLiteral("carry %1 into the new folder failed.").arg(relative));
    }
}

// Study materials kept in the previous temporary folder now live in the new one.
QVariantList movedMaterials(const QVariantList &materials, const QString &from, const QString &to)
{
    // With no previous folder there is nothing to rebase, so the list comes back as it was.
    if (from.isEmpty())
        return materials;
    QVariantList moved;
    for (const QVariant &material : materials) {
        const QString path = AuxResourceManager::attachmentPath(material.toString());
        if (path.startsWith(from))
            // Kept readable like the panel's own entries (no percent signs): the save step strips
            // only the scheme.
            moved.append(QString(QStringLiteral("file://") + to + path.mid(from.size())));
        else
            moved.append(material);
    }
    return moved;
}

} // namespace

// The load timer is owned by this view. The chooser starts as the open-file dialog.
VideoMarkView::VideoMarkView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/VideoMark.qml"), parent)
    , m_loadTimer(new QTimer(this))
    , m_chooseVideo(&askForVideo)
{
    context->setContextProperty(QStringLiteral("VideoMarkHost"), this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(kLoadTimeoutMs);
    // A timeout counts as a playback error. With kLoadTimeoutMs at 8000 the reason reads "after 8
    // s".
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        onVideoError(QStringLiteral("no picture or length after %1 s").arg(kLoadTimeoutMs / 1000));
    });

    AuxResourceManager *aux = AuxResourceManager::instance();
    // These own signals are routed to slots that pass the raw data pointers on to the manager.
    connect(this, &VideoMarkView::bookPagesInserted, this, &VideoMarkView::onBookPagesInserted);
    connect(
        this, &VideoMarkView::bookQuestionsInserted, this, &VideoMarkView::onBookQuestionsInserted);
    connect(aux,
            &AuxResourceManager::questionsDetailGetDone,
            this,
            &VideoMarkView::onQuestionsDetailGetDone);
    connect(aux,
            &AuxResourceManager::bookpagesDetailGetDone,
            this,
            &VideoMarkView::onBookpagesDetailGetDone);

    // Without a loaded scene root no scene signals are wired, and m_footer and m_video stay null.
    if (!root)
        return;
    connect(root, SIGNAL(closeVideoMark()), this, SLOT(onCloseVideoMark()));
    connect(root, SIGNAL(doneMark()), this, SLOT(onDoneMark()));
    m_footer = root->findChild<QObject *>(QStringLiteral("VideoMarkFooter"));
    m_video = root->findChild<QObject *>(QStringLiteral("vlcPlayer"));
    if (m_footer) {
        connect(m_footer,
                SIGNAL(insertQuestionFromDBSystem(int)),
                this,
                SLOT(onInsertQuestionFromDBSystem(int)));
        connect(m_footer,
                SIGNAL(insertQuestionFromEBook(int)),
                this,
                SLOT(onInsertQuestionFromEBook(int)));
        connect(m_footer, SIGNAL(insertBook(int)), this, SLOT(onInsertBook(int)));
    }
    if (m_video) {
        connect(m_video, SIGNAL(mediaPlayerError(QString)), this, SLOT(onVideoError(QString)));
        // Three player signals share one check, because any of them may be the last to make both
        // playing and length true.
        connect(m_video, SIGNAL(lengthChanged(qint64)), this, SLOT(watchVideoLoad()));
        connect(m_video, SIGNAL(playingChanged(bool)), this, SLOT(watchVideoLoad()));
        connect(m_video, SIGNAL(timeChanged(qint64)), this, SLOT(watchVideoLoad()));
    }
}

void VideoMarkView::setVideoFileChooser(VideoFileChooser chooser)
{
    // An empty function falls back to the dialog, so startMark always has a chooser to call.
    m_chooseVideo = chooser ? std::move(chooser) : VideoFileChooser(&askForVideo);
}

QString VideoMarkView::userAnchorFile(const QString &videoPath)
{
    // Example: "/v/lesson.part1.mp4" has completeBaseName "lesson.part1", giving
    // "/v/lesson.part1.useranchor".
    const QFileInfo video(videoPath);
    return video.path() + QLatin1Char('/') + video.completeBaseName()
           + QLatin1String(".useranchor");
}

void VideoMarkView::show()
{
    // Setting activeView here is what lets onQuestionsDetailGetDone and onBookpagesDetailGetDone
    // reach this footer.
    hideGlobalUi(0);
    GuidanceContext::instance().activeView = GuidanceContext::VideoMarkViewActive;
    FloatViewBase::show();
    // Only a root that is a QWindow can be raised and activated to the front.
    if (auto *window = qobject_cast<QWindow *>(root)) {
        window->raise();
        window->requestActivate();
    }
}

void VideoMarkView::startMark()
{
    // A cancelled choice returns before anything is reset, so the current folder and marks stay as
    // they were.
    const QString video = m_chooseVideo ? m_chooseVideo() : QString();
    if (video.isEmpty())
        return;
    // Folder, manager and scene marks are reset before the anchor is read, so the anchor lands on
    // a clean footer.
    GuidanceContext::instance().createGuidanceTempDir();
    AuxResourceManager::instance()->reset();
    callScene("resetMarks");

    const QString anchorPath = userAnchorFile(video);
    QFile anchor(anchorPath);
    if (anchor.exists()) {
        // A file that cannot be opened, is not valid JSON, or is valid JSON but not an object is
        // logged and skipped; the video still opens. A JSON array parses with NoError, so
        // MissingObject is logged instead.
        QJsonParseError error{};
        QJsonDocument document;
        if (anchor.open(QIODevice::ReadOnly))
            document = QJsonDocument::fromJson(anchor.readAll(), &error);
        else
            error.error = QJsonParseError::MissingObject;
        if (error.error == QJsonParseError::NoError && document.isObject())
            callScene("setUserAnchor", {document.object().toVariantMap()});
        else
            ModuleLog::instance().write(QStringLiteral("parse useranchor file failed. errno:%1")
                                            .arg(error.error == QJsonParseError::NoError
                                                     ? int(QJsonParseError::MissingObject)
                                                     : int(error.error)));
    }
    // The timer starts before the URL is set, so a backend that never answers still trips it.
    m_loadTimer->start();
    callScene("setVideoUrl", {QUrl::fromLocalFile(video).toString()});
    show();
}

void VideoMarkView::loadLocal(const QString &caseFolder)
{
    GuidanceContext &context = GuidanceContext::instance();
    // A folder of its own, so that done never carries another window's files along; a re-saved
    // case keeps its cover.
    context.createGuidanceTempDir();
    // The new folder is fresh, so the copy finds no cover already there.
    if (QFile::exists(caseFolder + CaseFiles::kCover))
        QFile::copy(caseFolder + CaseFiles::kCover, context.tempDir + CaseFiles::kCover);

    const QString bookmark = caseFolder + CaseFiles::kCheckpoints;
    QJsonArray marks;
    AuxResourceManager *aux = AuxResourceManager::instance();
    // A failed read is only logged, and loading goes on with whatever marks then holds.
    if (aux->readBookmark(bookmark, marks) != 0)
        ModuleLog::instance().write(QStringLiteral("VideoMarkView: parse .bookmark failed."));
    // The manager is reset after the bookmark is read and before questionIdsFromBookmark fills it
    // again for this case.
    aux->reset();
    callScene("resetMarks");
    const QString video = caseFolder + CaseFiles::kMedia;
    m_loadTimer->start();
    callScene("setVideoAndBookmark",
              {QUrl::fromLocalFile(video).toString(), QVariant(marks.toVariantList())});
    aux->questionIdsFromBookmark(bookmark);
    show();
}

void VideoMarkView::setStudyMaterials(const QVariant &materials)
{
    callScene("setStudyMaterials", {materials});
}

void VideoMarkView::watchVideoLoad()
{
    // Playing with a length: a previous video's length may linger while a broken one loads, but a
    // broken one never plays.
    if (m_video && m_video->property("playing").toBool()
        && m_video->property("length").toLongLong() > 0)
        m_loadTimer->stop();
}

void VideoMarkView::onVideoError(const QString &reason)
{
    // The timer is stopped first, so a player error is reported once and not again by a later
    // timeout. An error while the window is hidden is dropped silently.
    m_loadTimer->stop();
    if (!root || !root->property("visible").toBool())
        return;
    callScene("stopVideo");
    // Only the file name of the scene's current video is shown and logged.
    const QString file =
        QFileInfo(QUrl(callScene("getVideoPath").toString()).toLocalFile()).fileName();
    moduleLog(QStringLiteral("VideoMarkView"),
              QStringLiteral("cannot play %1: %2").arg(file, reason));
    QQuickMessageBox::warningMessage(
        QString(), QStringLiteral("无法播放视频“%1”，请取消后选择其他视频文件。").arg(file), 1500);
    emit videoUnplayable(reason);
}

bool VideoMarkView::ownsTheCase() const
{
    // This reads the shared activeView that show, onCloseVideoMark and onDoneMark set.
    return GuidanceContext::instance().activeView == GuidanceContext::VideoMarkViewActive;
}

QString VideoMarkView::createUuid()
{
    return QUuid::createUuid().toString();
}

void VideoMarkView::previewBookPage(QString bookguid, int page)
{
    AuxResourceManager::instance()->previewBookPage(bookguid, page);
}

void VideoMarkView::previewQuestions(QStringList questionguids)
{
    AuxResourceManager::instance()->previewQuestions(questionguids);
}

void VideoMarkView::removeQuestionByGuid(QString guid)
{
    AuxResourceManager::instance()->removeQuestionByGuid(guid);
}

bool VideoMarkView::isQuestionsDownloaded(QStringList fileGuids)
{
    return QuestionDownload::isDownloaded(fileGuids);
}

void VideoMarkView::downloadQuestions(QStringList fileGuids, QStringList questionGuids)
{
    // The downloader is created once and reused, so repeated calls do not connect its signals
    // twice.
    if (!m_questionDownload) {
        m_questionDownload =
            new QuestionDownload(QStringLiteral("VideoMarkView, question download"),
                                 QStringLiteral("VideoMarkView, question download failed"),
                                 this);
        connect(m_questionDownload, &QuestionDownload::finished, this, [this](QStringList guids) {
            // Both outcomes close the scene's progress window; only success previews, using the
            // guids the download reports.
            callScene("hideProgressbarWin");
            previewQuestions(guids);
        });
        connect(m_questionDownload, &QuestionDownload::failed, this, [this] {
            callScene("hideProgressbarWin");
            QQuickMessageBox::warningMessage(QString(), QStringLiteral("题目下载失败"), 1500);
        });
    }
    m_questionDownload->start(fileGuids, questionGuids);
}

void VideoMarkView::onInsertQuestionFromDBSystem(int time)
{
    AuxResourceManager::instance()->insertQuestionFromDBSystem(time);
}

void VideoMarkView::onInsertQuestionFromEBook(int time)
{
    AuxResourceManager::instance()->insertQuestionFromEBook(time);
}

void VideoMarkView::onInsertBook(int time)
{
    AuxResourceManager::instance()->insertBook(time);
}

void VideoMarkView::onBookPagesInserted(QVariant *data)
{
    AuxResourceManager::instance()->onBookPageInserted(data);
}

void VideoMarkView::onBookQuestionsInserted(QVariant *data)
{
    AuxResourceManager::instance()->onQuesionFromEBookInserted(data);
}

// The manager answers whichever window asked; the recording window hears it too.
void VideoMarkView::onQuestionsDetailGetDone(QVariant time, QVariant detail)
{
    if (ownsTheCase())
        callScene(m_footer, "onQuestionsDetailGetDone", {time, detail});
}

void VideoMarkView::onBookpagesDetailGetDone(QVariant time, QVariant detail)
{
    if (ownsTheCase())
        callScene(m_footer, "onBookpagesDetailGetDone", {time, detail});
}

void VideoMarkView::onCloseVideoMark()
{
    // Closing only clears the scene and view state. The temporary folder and the manager's data
    // are left as they are.
    m_loadTimer->stop();
    hide();
    callScene("resetMarks");
    showGlobalUi(0);
    GuidanceContext::instance().activeView = GuidanceContext::NoView;
}

void VideoMarkView::onDoneMark()
{
    m_loadTimer->stop();
    GuidanceContext &context = GuidanceContext::instance();
    AuxResourceManager *aux = AuxResourceManager::instance();

    // The old folder is remembered before a new one replaces it, because carryForward and
    // movedMaterials both rebase from it.
    const QString previous = context.tempDir;
    context.createGuidanceTempDir();
    carryForward(previous, context.tempDir);

    bool ok = false;
    // ok tells whether the scene call worked. The duration is stored only when it did and the
    // value is an int; a non-int value logs 22 and a failed call logs -1.
    const QVariant duration = callScene(m_footer, "getDuration", {}, &ok);
    bool isInt = false;
    const int durationMs = duration.toInt(&isInt);
    if (ok && isInt)
        context.duration = durationMs;
    else
        logDoneFailure("duration", ok ? 22 : -1);

    // Each write stands on its own; a failure is logged and the next one still runs, so the folder
    // may end up only partly written.
    int error = aux->writeBookmark(callScene(m_footer, "getAuxData"),
                                   context.tempDir + CaseFiles::kCheckpoints);
    if (error != 0)
        logDoneFailure("bookmark", error);
    error = aux->setQuestionIds(callScene(m_footer, "getQuestionGuids"));
    if (error != 0)
        logDoneFailure("questions", error);
    // Materials are rebased into the new folder before the manager stores them.
    error = aux->setAttachments(
        movedMaterials(callScene("getStudyMaterials").toList(), previous, context.tempDir));
    if (error != 0)
        logDoneFailure("appendix", error);

    // The path is taken from the scene before the window is hidden and its marks are reset.
    const QString video = QUrl(callScene("getVideoPath").toString()).toLocalFile();
    hide();
    callScene("resetMarks");
    showGlobalUi(0);
    GuidanceContext::instance().activeView = GuidanceContext::NoView;
    // Without a GuidanceImplement instance the marks are written but the save step never starts.
    if (GuidanceImplement *module = GuidanceImplement::instance())
        module->saveVideoMark(video);
}
