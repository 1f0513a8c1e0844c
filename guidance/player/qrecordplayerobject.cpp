/*
 * Backs the lesson player window. Its QML scene reaches this object as RecordPlayerHost and drives
 * a QRecordPlayer, with a board displayer stacked beneath the scene when the lesson has a board.
 * open loads the lesson, the checkpoint list and the student's usage file and hands them to the
 * scene; show then acts on what open found. During play, passed checkpoints, played stretches and
 * the message go into the usage file. That file is saved on pause, on a 3 s timer while playing,
 * on each passed checkpoint and on quit. Attachments are fetched through QFilesDownloader and
 * opened from a copy, and quit may submit the watch, the answers and the message.
 */
#include "qrecordplayerobject.h"

#include "board/boardzoomstyle.h"
#include "board/learncasebrowswer.h"
#include "board/qrecordboarddisplayer.h"
#include "casefiles.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "qdownloaditem.h"
#include "submissionanswers.h"

#include <bookinterface.h>
#include <commondata.h>
#include <commonrecords.h>
#include <modulemanager.h>
#include <publicobjects.h>
#include <userinterface.h>
#include <virtualdesktop.h>
#include <virtualkeyborad.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QStandardPaths>
#include <QUrl>
#include <qquickmessagebox.h>
#include <qrecordplayer.h>
#include <questionanswerslocaldboperator.h>

#include <cmath>

namespace {

const QString kTipTitle = QStringLiteral("提示");
constexpr int kTipMs = 5000;

QString braceless(const QString &guid)
{
    QString text = guid;
    return text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}

} // namespace

QRecordPlayerObject::QRecordPlayerObject(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/player/qml/RecordPlayerWindow.qml"), parent)
{
    context->setContextProperty(QStringLiteral("RecordPlayerHost"), this);
    // Attachments are copied under this folder before they are opened.
    m_coursewareFolder = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                         + QStringLiteral("/resources/courseware/");

    m_player = new QRecordPlayer(this);
    // When the scene has no root object, no video item is attached to the player.
    if (root)
        m_player->attachQmlPlayer(root->findChild<QObject *>(QStringLiteral("vlcPlayer")));
    m_displayer = new QRecordBoardDisplayer(this);
    m_displayer->attach(m_player);

    connect(m_displayer,
            &QRecordBoardDisplayer::mouseClicked,
            this,
            &QRecordPlayerObject::boardMouseClicked);
    connect(m_displayer,
            &QRecordBoardDisplayer::loaded,
            this,
            &QRecordPlayerObject::onBoardBrowserLoaded);
    connect(m_player, &QRecordPlayer::segmentOver, this, &QRecordPlayerObject::onSegmentOver);
    connect(m_player, &QRecordPlayer::loadFailed, this, [this](const QString &reason) {
        moduleLog(QStringLiteral("QRecordPlayerObject::open"), reason);
        showFailure(QStringLiteral("微课无法播放：%1").arg(reason));
    });
    connect(&m_downloader,
            &QFilesDownloader::taskComplated,
            this,
            &QRecordPlayerObject::resourceDownloadComplated);
    connect(&m_downloader,
            &QFilesDownloader::taskProgress,
            this,
            &QRecordPlayerObject::resourceDownloadProgress);

    // The timer saves only while a lesson is open and playing; a paused lesson was already saved
    // by pause.
    m_autosave.setInterval(3000);
    connect(&m_autosave, &QTimer::timeout, this, [this] {
        if (m_opened && m_player->isPlaying())
            saveUsage();
    });
}

QRecordPlayerObject::~QRecordPlayerObject()
{
    // The timer stops first so that no save runs during teardown. The question view is deleted
    // only if it still exists.
    m_autosave.stop();
    clearDownloadTasks();
    if (m_questionView)
        delete m_questionView;
}

void QRecordPlayerObject::setMediaFile(const QString &mediaFile)
{
    if (m_mediaFile == mediaFile)
        return;
    m_mediaFile = mediaFile;
    emit mediaFileChanged(m_mediaFile);
}

// Each generated setter ignores an equal value, so its change signal fires only on a real change.
#define PLAYER_SETTER(Type, setter, member, signal)                                                \
    void QRecordPlayerObject::setter(Type value)                                                   \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        emit signal(member);                                                                       \
    }

PLAYER_SETTER(bool, setBoardOpend, m_boardOpend, boardOpendChanged)
PLAYER_SETTER(const QString &, setTitle, m_title, titleChanged)
PLAYER_SETTER(bool, setAdventureMode, m_adventureMode, adventureModeChanged)
PLAYER_SETTER(int, setUserID, m_userID, userIDChanged)
PLAYER_SETTER(const QUuid &, setCaseID, m_caseID, caseIDChanged)
PLAYER_SETTER(bool, setIsTeacher, m_isTeacher, isTeacherChanged)
PLAYER_SETTER(const QString &, setName, m_name, nameChanged)
PLAYER_SETTER(const QUuid &, setGuid, m_guid, guidChanged)
PLAYER_SETTER(int, setSendUserId, m_sendUserId, sendUserIdChanged)
PLAYER_SETTER(bool, setReviewMode, m_reviewMode, reviewModeChanged)
PLAYER_SETTER(bool, setOnlyWatchMode, m_onlyWatchMode, onlyWatchModeChanged)
PLAYER_SETTER(int, setClassID, m_classID, classIDChanged)

#undef PLAYER_SETTER

bool QRecordPlayerObject::open(const QString &caseFolder)
{
    // A separator is added unless the folder already ends with one, so "cases/a" becomes
    // "cases/a/" and the case's file names can be appended. An empty folder stays empty.
    QString folder = caseFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))
        && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    setMediaFile(folder + CaseFiles::kMedia);
    if (!QFileInfo::exists(m_mediaFile)) {
        // Nothing to play and no watch to keep: the scene says so and can be left.
        moduleLog(QStringLiteral("QRecordPlayerObject::open"),
                  QStringLiteral("no lesson in %1").arg(caseFolder));
        m_opened = false;
        setBoardOpend(false);
        // An empty list clears any markers a previous case left in the scene.
        callScene("putBookmarks", {QStringLiteral("[]")});
        showFailure(QStringLiteral("该导学案缺少微课文件，无法播放。"));
        return false;
    }
    // m_opened gates every save: pause, the timer and quit write the usage file only while it is
    // set.
    m_opened = true;
    m_player->open(m_mediaFile);
    setBoardOpend(m_player->boardOpend());

    // Checkpoints: the scene checks and orders them; a file it cannot read places no marker.
    QFile bookmarks(folder + CaseFiles::kCheckpoints);
    // Emptied first so that answerRecords sees only this case's questions, even when the file
    // cannot be read.
    m_caseQuestions.clear();
    if (bookmarks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray text = bookmarks.readAll();
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // An empty file is not reported. A file that is not an array yields no questions, but its
        // text still goes to the scene, which does its own checks.
        if (!document.isArray() && !text.trimmed().isEmpty()) {
            moduleLog(QStringLiteral("QRecordPlayerObject::open"),
                      QStringLiteral("checkpoints of %1 are not readable").arg(caseFolder));
            showFailure(QStringLiteral("该导学案的关卡信息已损坏，只能观看微课。"));
        }
        for (const QJsonValue &point : document.array())
            for (const QJsonValue &question :
                 point.toObject().value(QStringLiteral("questions")).toArray())
                m_caseQuestions.append(
                    question.toObject().value(QStringLiteral("questionguid")).toString());
        callScene("putBookmarks", {QString::fromUtf8(text)});
    } else {
        callScene("putBookmarks", {QStringLiteral("[]")});
    }

    // The usage file is chosen by lesson file, user and case, so the user and case must be set
    // before open.
    m_usage.load(CaseFiles::usageFile(m_mediaFile, m_userID, m_caseID));
    callScene("setPassedCheckpoints", {m_usage.passcardText()});
    callScene("setMessage", {m_usage.message()});
    // Review always starts from the beginning; otherwise play resumes where the usage file left
    // off.
    callScene("setResumePosition", {m_reviewMode ? qint64(0) : m_usage.resumeMs()});

    if (m_boardOpend) {
        const auto styleText = [] {
            QFile style(LearnCaseBrowswer::zoomStylePath());
            return style.open(QIODevice::ReadOnly) ? style.readAll() : QByteArray();
        };
        // The zoom style file is compared byte for byte before and after its rewrite, so the board
        // page reloads only when the rewrite changed it. An unreadable file reads as empty on both
        // sides.
        const QByteArray before = styleText();
        writeBoardZoomStyle(folder + CaseFiles::kDescription);
        if (styleText() != before)
            m_displayer->reloadOnNextShow();
    }
    return true;
}

void QRecordPlayerObject::show()
{
    m_autosave.start();
    // A lesson that failed to open still shows its window so that the failure can be read, but
    // nothing plays.
    if (!m_opened) {
        setStackingParent(nullptr);
        FloatViewBase::show();
        return;
    }
    // Without a board nothing has to load first, so play starts at once.
    if (!m_boardOpend) {
        setStackingParent(nullptr);
        FloatViewBase::show();
        play();
        return;
    }
    // The bars float over the board, which starts playing once its page has loaded: the page is
    // shown first and the scene kept above it.
    m_displayer->show();
    setStackingParent(m_displayer->page()->windowHandle());
    FloatViewBase::show();
}

void QRecordPlayerObject::hide()
{
    // A hidden player no longer autosaves once the timer stops here.
    m_autosave.stop();
    m_displayer->hide();
    FloatViewBase::hide();
    showGlobalUi(m_isTeacher ? 0 : 1);
}

void QRecordPlayerObject::play()
{
    m_player->play();
}

void QRecordPlayerObject::pause()
{
    m_player->pause();
    // A pause is where a student most likely stops for good.
    if (m_opened)
        saveUsage();
}

void QRecordPlayerObject::stop()
{
    m_player->stop();
}

void QRecordPlayerObject::seek(qlonglong ms)
{
    m_player->seek(ms);
}

void QRecordPlayerObject::onSegmentOver(qint64 start, qint64 end)
{
    // The closed stretch is only stored here; the next save writes it.
    m_usage.addSegment(start, end);
}

void QRecordPlayerObject::saveUsage()
{
    // A negative start means no stretch is open. Otherwise the stretch up to the current position
    // is written too. For example, a stretch opened at 60000 and saved at 75000 puts 60000–75000
    // in the file until its closing report adds it for good.
    const qint64 start = m_player->openStretchStart();
    if (start >= 0)
        m_usage.setOpenStretch(start, m_player->position());
    m_usage.save();
}

void QRecordPlayerObject::saveMessage(QString message)
{
    m_usage.setMessage(message);
}

void QRecordPlayerObject::savePassedCheckpoint(QJsonValue passed)
{
    m_usage.setPasscard(passed);
}

void QRecordPlayerObject::appendPassedCheckpoints(const QString &pointId, int subId)
{
    // The sub id is -1 for an exercise and the page for a textbook page, as in the passcard keys.
    // The scene decides what passed and whether the next checkpoint changed, and the passcard is
    // copied back from it rather than built here.
    const bool nextChanged = callScene("appendPassedCheckpoints", {pointId, subId}).toBool();
    // A passed checkpoint is kept at once: it is what a student would least like to redo.
    const QVariant passed = callScene("passedCheckpoints");
    // An invalid answer from the scene leaves the stored passcard as it was, though the file is
    // still saved.
    if (passed.isValid())
        m_usage.setPasscard(QJsonValue::fromVariant(passed));
    saveUsage();
    if (nextChanged)
        play();
}

void QRecordPlayerObject::needDoExercise(QJsonValue checkpoint)
{
    callScene("hidePopWindows");
    const QJsonObject point = checkpoint.toObject();
    if (!point.contains(QStringLiteral("questions")))
        return;
    // OnDestroy later passes this checkpoint when the student's view closes.
    m_currentExercise = QUuid(point.value(QStringLiteral("id")).toString());
    const QJsonArray questions = point.value(QStringLiteral("questions")).toArray();
    if (questions.isEmpty())
        return;
    QVector<QUuid> questionIds;
    QVector<QUuid> fileIds;
    for (const QJsonValue &value : questions) {
        const QJsonObject question = value.toObject();
        questionIds.append(QUuid(question.value(QStringLiteral("questionguid")).toString()));
        fileIds.append(QUuid(question.value(QStringLiteral("fileguid")).toString()));
    }
    // A teacher's checkpoint passes as soon as its questions open, and closing that view passes
    // nothing. A student's checkpoint passes only when the view is destroyed.
    if (m_isTeacher) {
        appendPassedCheckpoints(m_currentExercise.toString(), -1);
        openQuestionView(questionIds, fileIds, false);
        return;
    }
    openQuestionView(questionIds, fileIds, true);
}

void QRecordPlayerObject::openQuestionView(const QVector<QUuid> &questionIds,
                                           const QVector<QUuid> &fileIds,
                                           bool finishesCheckpoint)
{
    // Only one question view exists at a time: a later call only raises the open view, whatever
    // questions it asks for.
    if (!m_questionView) {
        GuidanceImplement *module = GuidanceImplement::instance();
        QObject *view =
            module
                ? module->createQuestionView(m_userID, m_reviewMode, m_caseID, questionIds, fileIds)
                : nullptr;
        if (!view) {
            showFailure(QStringLiteral("试题窗口无法打开。"));
            callScene("showVideoWindow");
            return;
        }
        m_questionView = view;
        // The view's signals are joined by name. OnDestroy passes the current exercise, while
        // OnWillDestroy only frees the slot for the next view.
        if (finishesCheckpoint)
            connect(view, SIGNAL(OnDestroy()), this, SLOT(OnDestroy()));
        else
            connect(view, SIGNAL(OnWillDestroy()), this, SLOT(OnWillDestroy()));
        return;
    }
    if (auto *window = qobject_cast<QWidget *>(m_questionView.data())) {
        window->activateWindow();
        window->raise();
    }
}

void QRecordPlayerObject::OnDestroy()
{
    appendPassedCheckpoints(m_currentExercise.toString(), -1);
    m_questionView = nullptr;
}

void QRecordPlayerObject::OnWillDestroy()
{
    m_questionView = nullptr;
}

void QRecordPlayerObject::OpenQuestions(int userId,
                                        const QUuid &caseId,
                                        const QVector<QUuid> &questionIds,
                                        const QVector<QUuid> &fileIds)
{
    // The two lists pair up by index, so lists of unequal length open nothing.
    if (questionIds.size() != fileIds.size())
        return;
    // The user and case are set first because the view is created for them. A view opened this way
    // never passes a checkpoint.
    setUserID(userId);
    setCaseID(caseId);
    openQuestionView(questionIds, fileIds, false);
}

void QRecordPlayerObject::readBook(QString bookId, int page)
{
    ModuleInterface *module = nullptr;
    // When the module cannot be queried there is nothing to release, so this returns before
    // Release.
    if (g_module_manager->QueryModule(GuidanceConst::kBookModule, &module) < 0 || !module)
        return;
    auto *book = dynamic_cast<BookInterface *>(module);
    // A module that is not a BookInterface counts as a failed read.
    const int status = book ? book->ShowBookPage(QUuid(bookId), page) : -1;
    if (status < 0) {
        QQuickMessageBox::warningMessage(
            kTipTitle, QStringLiteral("阅读电子书失败，该书本或章节可能未下载"), kTipMs);
        callScene("showVideoWindow");
    } else {
        callScene("hidePopWindows");
        // Kept so that only the closing of this book passes its page.
        m_pendingBookId = bookId;
        m_pendingBookPage = page;
    }
    module->Release();
}

void QRecordPlayerObject::HandleBookReaderClose(const QUuid &bookId, int page)
{
    Q_UNUSED(page)
    if (m_pendingBookId.isEmpty() || QUuid(m_pendingBookId) != bookId)
        return;
    // The page that was opened, not the page the reader closed on, is the one passed. The guid
    // goes out in its braced form.
    appendPassedCheckpoints(QUuid(m_pendingBookId).toString(), m_pendingBookPage);
}

QString QRecordPlayerObject::attachmentTarget(const QString &guid, const QString &name) const
{
    // Only the name's last component: a name carrying "/", "\" or ".." must not reach outside
    // the attachment's own folder.
    QString leaf = name;
    // Backslashes become slashes first, so "..\docs\a.pdf" leaves the leaf "a.pdf". A name ending
    // in a separator leaves an empty leaf, which is refused.
    leaf.replace(QLatin1Char('\\'), QLatin1Char('/'));
    leaf = leaf.mid(leaf.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = braceless(guid);
    // A guid that does not parse reads as null and is refused as well.
    if (leaf.isEmpty() || leaf == QLatin1String(".") || leaf == QLatin1String("..")
        || QUuid(guid).isNull())
        return QString();
    return m_coursewareFolder + folder + QLatin1Char('/') + leaf;
}

void QRecordPlayerObject::openAttachments(QString guid, QString name)
{
    if (VirtualDesktop::IsLocked()) {
        QQuickMessageBox::warningMessage(
            kTipTitle,
            QStringLiteral("使用行为管控中，使用该功能会启动外部程序，请联系学校管理员解锁。"),
            kTipMs);
        return;
    }
    const QString target = attachmentTarget(guid, name);
    if (target.isEmpty()) {
        moduleLog(QStringLiteral("QRecordPlayerObject::openAttachments"),
                  QStringLiteral("refused attachment name \"%1\"").arg(name));
        QQuickMessageBox::warningMessage(
            kTipTitle, QStringLiteral("附件名称无效，无法打开。"), kTipMs);
        return;
    }
    // The copy is made from the download folder only when none exists yet; an existing copy is
    // opened as it is.
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(QFilesDownloader::cachedPath(QUuid(guid)), target);
    }
    // A click is recorded only for a student playing a live case with a case id. The data object
    // is created on first need.
    if (!m_reviewMode && !m_isTeacher && !m_caseID.isNull()) {
        if (!m_guidanceData)
            m_guidanceData = new GuidanceData(m_userID, this);
        auto click = AttachmentClickItemPtr::create();
        click->userId = m_userID;
        click->caseId = m_caseID;
        click->fileGuid = QUuid(guid);
        m_guidanceData->AddAttachmentClick(0, click);
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void QRecordPlayerObject::pushDownloadResources(const QVector<QDownloadItemSimple> &items)
{
    // The previous task and its items go first. The items belong to this object, not to the
    // downloader. The scene gets their rows before the downloads start, so progress reports find
    // them.
    clearDownloadTasks();
    QVariantList entries;
    for (const QDownloadItemSimple &item : items) {
        m_downloadItems.append(new QDownloadItem(item.fileGuid, item.name));
        entries.append(QVariantMap{{QStringLiteral("name"), item.name},
                                   {QStringLiteral("guid"), item.fileGuid.toString()}});
    }
    callScene("pushDownloadResources", {QVariant(entries)});
    // When every file is already cached, start completes the task within the call, and the items
    // are released again through resourceDownloadComplated.
    if (!m_downloadItems.isEmpty())
        m_downloader.start(m_downloadItems);
}

void QRecordPlayerObject::resourceDownloadProgress(QString fileGuid, QString status, int progress)
{
    // The guid is put back in QUuid's braced form, the form the scene's rows were given.
    callScene("setResourceDownloadProgress", {QUuid(fileGuid).toString(), status, progress});
}

void QRecordPlayerObject::resourceDownloadComplated()
{
    clearDownloadTasks();
}

void QRecordPlayerObject::clearDownloadTasks()
{
    m_downloader.clear();
    // This can be reached from inside the downloader's own taskComplated emission, so the items
    // are deleted later rather than at once.
    for (QDownloadItem *item : qAsConst(m_downloadItems))
        item->deleteLater();
    m_downloadItems.clear();
}

void QRecordPlayerObject::boardMouseClicked()
{
    callScene("popupBars", {true});
}

void QRecordPlayerObject::onBoardBrowserLoaded()
{
    // In board mode show does not start play; play waits until the page has loaded.
    if (m_boardOpend)
        play();
}

QVector<QuestionAnswerItem> QRecordPlayerObject::answerRecords() const
{
    // Filed as the teacher's statistics look them up (see SubmissionAnswers).
    QVector<QuestionAnswerItem> answers;
    if (m_caseQuestions.isEmpty())
        return answers;
    ExerciseContentDetailsList questions;
    // A failed bank read is only logged. In that case every question gets just its own key and no
    // part names.
    if (PublicObjects::GetExerciseContentDetailsByGuidlist(m_caseQuestions.join(QLatin1Char(',')),
                                                           questions)
        < 0)
        moduleLog(QStringLiteral("answerRecords"),
                  QStringLiteral("the question bank cannot be read"));
    // One key per board the question view keeps: the question's own, and each part's.
    UniqueKeyList keys;
    auto add = [&](const QUuid &question, const QUuid &part) {
        auto key = UniqueKeyPtr::create();
        key->questionGuid = question;
        key->subGuid = part;
        keys.append(key);
    };
    for (const QString &question : m_caseQuestions) {
        const QUuid guid(question);
        // Every question gets a key with a null part, and a composite question also gets one key
        // per part. A composite Q with parts P1 and P2 gives (Q, null), (Q, P1) and (Q, P2).
        add(guid, QUuid());
        for (const ExerciseContentDetailsPtr &details : qAsConst(questions)) {
            if (!details || details->guid != guid || details->type != QuestionType::Composite)
                continue;
            for (const ExerciseContentDetailsPtr &part : details->subQuestions) {
                if (part)
                    add(guid, part->guid);
            }
            // Only the first bank entry with this guid is used.
            break;
        }
    }
    QuestionsAnswersDetailsList found;
    QuestionAnswersLocalDbOperator::SearchAnswersRecords(m_userID, keys, found);
    // Parts are named by their place in their question, as the bank orders them.
    QHash<QUuid, QVector<QUuid>> partsOf;
    for (const ExerciseContentDetailsPtr &question : qAsConst(questions)) {
        if (!question || question->subQuestions.isEmpty())
            continue;
        QVector<QUuid> &parts = partsOf[question->guid];
        // A missing part keeps its place as a null guid, so the parts after it keep their
        // positions.
        for (const ExerciseContentDetailsPtr &part : question->subQuestions)
            parts.append(part ? part->guid : QUuid());
    }
    return SubmissionAnswers::fromRecords(found, partsOf);
}

void QRecordPlayerObject::quit(bool submit)
{
    // What the scene holds as passed is what the student did, however the player is left.
    if (m_opened) {
        // The passcard is read first, before the board is cleared and the window hidden.
        const QVariant passed = callScene("passedCheckpoints");
        if (passed.isValid())
            m_usage.setPasscard(QJsonValue::fromVariant(passed));
    }
    if (m_boardOpend)
        m_displayer->clearForQuit();
    m_player->stop();
    hide();
    // The usage file is saved once, after the player has stopped. A case that was never opened
    // writes no file.
    if (m_opened)
        m_usage.save();
    m_opened = false;
    clearDownloadTasks();

    // Only-watch mode, review mode and quit(false) all leave without submitting.
    if (!submit || m_onlyWatchMode || m_reviewMode)
        return;
    if (!m_isTeacher) {
        auto item = TeachingCaseSubmitItemPtr::create();
        item->userId = m_userID;
        item->caseId = m_caseID;
        item->playSeconds = m_usage.playSeconds();
        item->coveredSeconds = m_usage.coveredSeconds();
        item->answers = answerRecords();
        for (const auto &segment : m_usage.segments())
            item->stretches.append({segment.first, segment.second});
        if (!m_guidanceData)
            m_guidanceData = new GuidanceData(m_userID, this);
        // UniqueConnection keeps repeated quits on the same data object from handling one result
        // twice.
        connect(m_guidanceData,
                &GuidanceData::OnGuidanceSubmit,
                this,
                &QRecordPlayerObject::OnGuidanceSubmit,
                Qt::UniqueConnection);
        m_guidanceData->SubmitGuidance(0, item);

        // The message channel is created and connected once, then reused by later quits.
        if (!m_commonData) {
            m_commonData = new CommonData(m_userID, this);
            connect(m_commonData,
                    &CommonData::OnSendBusinessMessageAdd,
                    this,
                    &QRecordPlayerObject::OnSendBusinessMessageAdd);
        }
        // Without a message the submission is all that is sent.
        if (m_usage.message().isEmpty())
            return;
        auto message = UserSendBusinessMessagePtr::create();
        message->businessType = 3;
        message->messageType = 2;
        message->senderId = m_userID;
        // The sender name falls back to the user id as text unless this user's personal info
        // carries a name.
        message->senderName = QString::number(m_userID);
        if (UserInterface *user = GuidanceImplement::getUserIDInterface()) {
            const UserPersonalInfo info = user->GetUserPersonalInfo(m_userID);
            if (info.userId == m_userID && !info.name.isEmpty())
                message->senderName = info.name;
        }
        message->text = m_usage.message();
        message->caseId = m_caseID;
        message->classId = m_classID;
        // The only receiver is the user who sent the case.
        message->receivers = {m_sendUserId};
        m_commonData->AddSendBusinessMessage(0, message);
        return;
    }
    // A teacher submits nothing here; instead the case is published under this player's name and
    // guid.
    if (GuidanceImplement *module = GuidanceImplement::instance())
        module->publishFromPlayer(m_name, m_guid);
}

void QRecordPlayerObject::OnGuidanceSubmit(qint32 flag,
                                           qint32 result,
                                           TeachingCaseSubmitItemPtr item)
{
    // A result of 0 counts as failure. The student is warned, with an added note when the record
    // was kept locally, and nothing is emitted.
    if (result == 0) {
        QString text = QStringLiteral("完成观看时，数据未能上云。");
        if (item && item->keptLocally)
            text += QStringLiteral("观看记录已保存在本机，学校服务器恢复后会自动提交。");
        QQuickMessageBox::warningMessage(kTipTitle, text, kTipMs);
        return;
    }
    emit guidanceSubmit(flag, result, item);
}

void QRecordPlayerObject::OnSendBusinessMessageAdd(qint32 flag,
                                                   qint32 result,
                                                   UserSendBusinessMessagePtr para)
{
    // As with the submission, a failed message is reported to the student and not passed on.
    if (result == 0) {
        QString text = QStringLiteral("完成观看时，留言未能上云。");
        if (para && para->keptLocally)
            text += QStringLiteral("留言已保存在本机，学校服务器恢复后会自动发送。");
        QQuickMessageBox::warningMessage(kTipTitle, text, kTipMs);
        return;
    }
    emit sendBusinessMessageAdd(flag, result, para);
}

void QRecordPlayerObject::showVirtualKeyboard()
{
    QString error;
    // A keyboard that cannot be shown is only logged.
    if (!virtualkeyborad::Show(&error))
        moduleLog(QStringLiteral("QRecordPlayerObject::showVirtualKeyboard"), error);
}

void QRecordPlayerObject::showFailure(const QString &text)
{
    bool ok = false;
    // When the scene cannot take the call, a message box shows the same text instead.
    callScene("showError", {text}, &ok);
    if (!ok)
        QQuickMessageBox::warningMessage(kTipTitle, text, kTipMs);
}
