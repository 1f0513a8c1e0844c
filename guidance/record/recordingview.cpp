/*
 * Runs one lesson-recording session: a full-screen board page, a header, a footer and a toolbar
 * that float over it, and a state (Idle, Recording, Previewing) that decides where board, picture
 * and background changes go. The bars' signals are wired to slots that forward work to the page
 * manager, the recorder, the player and the auxiliary resource manager. A session starts with
 * startNew or preview; each Navigate of the board ends in onDocumentComplete, which shows the
 * board, starts any pending preview and may offer recovery of an unfinished take. onDoneRecord
 * runs finishTake, which writes the media/board pair, bookmark, question ids and attachments into
 * GuidanceContext's tempDir, then onClose, which resets all per-session state. Unfinished takes
 * found under the working root are offered one at a time through the header's question, and the
 * answer returns in onQuestionAnswered.
 */
#include "recordingview.h"

#include "board/boarditem.h"
#include "board/learncasebrowswer.h"
#include "board/playoperator.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "pickpicture.h"
#include "record/auxresourcemanager.h"
#include "casefiles.h"
#include "record/guidancecontext.h"
#include "record/pagesmanager.h"
#include "record/recordingfooterview.h"
#include "record/recordingheaderview.h"
#include "record/recordingtoolbarview.h"
#include "record/recordoperator.h"
#include "audiosource.h"
#include "qquickmessagebox.h"
#include "qvantorrecorder.h"
#include "record/microphonecheck.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>
#include <QWindow>
#include <lessonpair.h>

#include <memory>

namespace {

// Log label for every step of finishTake, whether it was reached through 完成录制 or through closing
// mid-recording.
const char kDoneOperation[] = "RecordingView::onDoneRecord";
// How long the window's short messages stay.
constexpr int kMessageMs = 5000;

// Shows a warning with no title that stays for kMessageMs.
void tell(const QString &text)
{
    QQuickMessageBox::warningMessage(QString(), text, kMessageMs);
}

// A file of the case being recorded, in its temporary folder.
QString recordFile(QLatin1String name)
{
    // The name is appended to tempDir with no separator added, so the file lands inside the folder
    // only when tempDir ends in one.
    return GuidanceContext::instance().tempDir + name;
}

} // namespace

// m_board is created without a QObject parent and is deleted by hand in the destructor; every
// other helper is a child of this view.
RecordingView::RecordingView(QObject *parent)
    : QObject(parent)
    , m_board(new LearnCaseBrowswer)
    , m_header(new RecordingHeaderView(this))
    , m_footer(new RecordingFooterView(this))
    , m_toolbar(new RecordingToolbarView(this))
    , m_pages(new PagesManager(this))
    , m_player(new PlayOperator(this))
    , m_recorder(new RecordOperator(this))
    , m_replay(m_board, m_player->player())
    , m_durationTimer(new QTimer(this))
{
    m_board->setWindowFlag(Qt::FramelessWindowHint);
    // Refreshes the shown duration twice a second; it runs only while a take is actually
    // recording.
    m_durationTimer->setInterval(500);
    connect(m_durationTimer, &QTimer::timeout, this, &RecordingView::updateDuration);

    // Thumbnail size follows the primary screen: a 1920-wide screen gives (1920 - 100) * 0.225 =
    // 409 wide and 409 * 0.5625 = 230 high. With no screen both stay at their initial value, and
    // captureThumbnail then does nothing if the width is not positive.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_thumbWidth = int((screen->geometry().width() - 100) * 0.225);
        m_thumbHeight = int(m_thumbWidth * 0.5625);
    }

    // The footer's QML root may be missing; the player is then attached with no video object.
    QObject *video = m_footer->rootObject()
                         ? m_footer->rootObject()->findChild<QObject *>(QStringLiteral("vlcPlayer"))
                         : nullptr;
    m_player->attach(&m_replay, video);

    // DocumentComplete follows each Navigate, in startNew and in startPreview alike.
    connect(
        m_board, &LearnCaseBrowswer::DocumentComplete, this, &RecordingView::onDocumentComplete);
    connect(m_board, &LearnCaseBrowswer::boardData, this, &RecordingView::onBoardData);
    connect(m_board, &LearnCaseBrowswer::pictureData, this, &RecordingView::onPictureData);
    connect(m_board, &LearnCaseBrowswer::mouseClicked, this, &RecordingView::onMouseClicked);

    connect(m_header, &RecordingHeaderView::closeRecordingView, this, &RecordingView::onClose);
    connect(m_header, &RecordingHeaderView::doneRecord, this, &RecordingView::onDoneRecord);
    connect(m_header,
            &RecordingHeaderView::continueRecordPrompt,
            this,
            &RecordingView::onContinueRecordPrompt);

    connect(m_footer, &RecordingFooterView::startRecord, this, &RecordingView::onStartRecord);
    connect(m_footer, &RecordingFooterView::pauseRecord, this, &RecordingView::onPauseRecord);
    connect(m_footer, &RecordingFooterView::nextPage, this, &RecordingView::onNextPage);
    connect(m_footer, &RecordingFooterView::priorPage, this, &RecordingView::onPriorPage);
    connect(m_footer, &RecordingFooterView::gotoPage, this, &RecordingView::onGotoPage);
    connect(m_footer, &RecordingFooterView::appendOnePage, this, &RecordingView::onAppendOnePage);
    connect(m_footer,
            &RecordingFooterView::removeCurrentPage,
            this,
            &RecordingView::onRemoveCurrentPage);
    connect(m_footer, &RecordingFooterView::preview, this, &RecordingView::onPreview);
    connect(m_footer,
            &RecordingFooterView::backgroundChanged,
            this,
            &RecordingView::onBackgroundChanged);
    connect(m_footer,
            &RecordingFooterView::showPagesThumbnail,
            this,
            &RecordingView::onShowPagesThumbnail);
    // Moves and removals from the thumbnail panel go straight to the page manager; only jumps need
    // this view to redraw the board.
    connect(m_footer, &RecordingFooterView::move, m_pages, &PagesManager::move);
    connect(m_footer, &RecordingFooterView::remove, m_pages, &PagesManager::remove);
    connect(m_footer, &RecordingFooterView::go2, this, &RecordingView::onGotoPageFromThumbnail);
    connect(m_footer, &RecordingFooterView::play, m_player, &PlayOperator::play);
    connect(m_footer, &RecordingFooterView::pause, m_player, &PlayOperator::pause);
    connect(m_footer, &RecordingFooterView::seek, m_player, &PlayOperator::seek);
    connect(m_footer,
            &RecordingFooterView::insertQuestionFromDBSystem,
            this,
            &RecordingView::onInsertQuestionFromDBSystem);
    connect(m_footer,
            &RecordingFooterView::insertQuestionFromEBook,
            this,
            &RecordingView::onInsertQuestionFromEBook);
    connect(m_footer, &RecordingFooterView::insertBook, this, &RecordingView::onInsertBook);
    connect(m_footer, &RecordingFooterView::continueRecord, this, &RecordingView::continueRecord);
    connect(m_footer,
            &RecordingFooterView::previewBookPageSignal,
            this,
            &RecordingView::onPreviewBookPageSignal);
    connect(m_footer,
            &RecordingFooterView::previewQuestionsSignal,
            this,
            &RecordingView::onPreviewQuestionsSignal);

    // Pen, night pen, eraser, width and color go straight from the toolbar to the board, with no
    // state check.
    connect(
        m_toolbar, &RecordingToolbarView::penMode, m_board, &LearnCaseBrowswer::setBoardPenMode);
    connect(m_toolbar,
            &RecordingToolbarView::nightPenMode,
            m_board,
            &LearnCaseBrowswer::setBoardRasterMode);
    connect(m_toolbar,
            &RecordingToolbarView::eraseMode,
            m_board,
            &LearnCaseBrowswer::setBoardEraseMode);
    connect(m_toolbar,
            &RecordingToolbarView::brushSizeChanged,
            m_board,
            &LearnCaseBrowswer::setBoardWidth);
    connect(m_toolbar,
            &RecordingToolbarView::brushColorChanged,
            m_board,
            &LearnCaseBrowswer::setBoardColor);
    connect(m_toolbar, &RecordingToolbarView::pictureBoard, this, &RecordingView::onPictureBoard);
    connect(m_toolbar, &RecordingToolbarView::imageInserted, this, &RecordingView::onImageInserted);
    connect(m_toolbar,
            &RecordingToolbarView::pptConvertFinished,
            this,
            &RecordingView::onPptConvertFinished);
    connect(m_toolbar,
            &RecordingToolbarView::insertInsertFromCamera,
            this,
            &RecordingView::onInsertInsertFromCamera);

    // Any change to the page list or the current index is reported back to the footer.
    connect(m_pages, &PagesManager::pagesChanged, m_footer, &RecordingFooterView::onPagesChanged);

    // This view's insert signals go to the shared resource manager, and its detail answers come
    // back through the two slots below.
    AuxResourceManager *aux = AuxResourceManager::instance();
    connect(this, &RecordingView::bookPagesInserted, aux, &AuxResourceManager::onBookPageInserted);
    connect(this,
            &RecordingView::bookQuestionsInserted,
            aux,
            &AuxResourceManager::onQuesionFromEBookInserted);
    connect(aux,
            &AuxResourceManager::questionsDetailGetDone,
            this,
            &RecordingView::onQuestionsDetailGetDone);
    connect(aux,
            &AuxResourceManager::bookpagesDetailGetDone,
            this,
            &RecordingView::onBookpagesDetailGetDone);

    // The bars and their pop-ups are transient for the board, so that a window manager keeps
    // them above it when it is full screen; a press on the board while one of their pop-ups is
    // open only closes the pop-up.
    m_board->winId();
    for (FloatViewBase *bar : {static_cast<FloatViewBase *>(m_toolbar),
                               static_cast<FloatViewBase *>(m_header),
                               static_cast<FloatViewBase *>(m_footer)}) {
        bar->setStackingParent(m_board->windowHandle());
        connect(bar, &FloatViewBase::popupOpenChanged, this, [this] {
            // A pop-up often closes inside the page's own event (a press on the board), where a
            // call to the page cannot be answered: tell the page once that event is over.
            QTimer::singleShot(0, this, [this] {
                // The board is told about pop-ups as one flag: open while any bar has one.
                const bool open = m_toolbar->isPopupOpen() || m_header->isPopupOpen()
                                  || m_footer->isPopupOpen();
                callBoard(QStringLiteral("setpopupopen"),
                          {open ? QStringLiteral("1") : QStringLiteral("0")});
            });
        });
    }
    // Lets eventFilter catch the board's Close before the board goes away.
    m_board->installEventFilter(this);
    connect(
        m_header, &RecordingHeaderView::questionAnswered, this, &RecordingView::onQuestionAnswered);
    // Undo, redo and clear are page functions; their answer is not used.
    connect(m_toolbar, &RecordingToolbarView::undo, this, [this] {
        callBoard(QStringLiteral("undo"));
    });
    connect(m_toolbar, &RecordingToolbarView::redo, this, [this] {
        callBoard(QStringLiteral("redo"));
    });
    connect(m_toolbar, &RecordingToolbarView::clearPage, this, [this] {
        callBoard(QStringLiteral("clearpage"));
    });
    m_levelTimer = new QTimer(this);
    m_levelTimer->setInterval(100);
    // The microphone level is polled ten times a second while recording.
    connect(m_levelTimer, &QTimer::timeout, this, &RecordingView::updateVoiceLevel);

    // Cases cancelled before anything was recorded leave empty working folders behind.
    RecordingRecovery::removeEmptyFolders(RecordingRecovery::workingRoot());
}

// Calls a function in the board's page; the answer string is filled in but dropped.
void RecordingView::callBoard(const QString &function, const QVector<QString> &arguments)
{
    QString answer;
    m_board->CallJavaScript(function, arguments, answer);
}

// Only a Close of the board that onClose did not start is handled here; m_closingBoard keeps
// onClose's own close from coming back into this path. Mid-recording the close is refused and the
// header asks; the answer arrives in onQuestionAnswered under kQuestionClose. In any other state
// the close goes on, and the bars are taken down afterwards.
bool RecordingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_board || event->type() != QEvent::Close || m_closingBoard)
        return QObject::eventFilter(watched, event);
    if (m_state == Recording) {
        // The window manager (or the keyboard) closes the board mid-recording: nothing stops
        // before the teacher says so, and nothing recorded is lost when they do.
        event->ignore();
        m_header->askQuestion(kQuestionClose,
                              QStringLiteral("正在录制。关闭窗口将结束本次录制，已录制的内容会保留。"
                                             "是否结束录制并关闭？"),
                              QStringLiteral("结束并关闭"),
                              QStringLiteral("继续录制"));
        return true;
    }
    // Whatever floats over the board goes with it.
    QTimer::singleShot(0, this, [this] {
        // Checked after the event, because another handler may still have refused the close; a
        // board left visible keeps its bars.
        if (!m_board->isVisible())
            onClose();
    });
    return QObject::eventFilter(watched, event);
}

// Handles the header's answers by key. For the silence question an acceptance while Idle marks
// silence as chosen, so readyToRecord skips the microphone check, sets the record button back to
// recording and starts again.
void RecordingView::onQuestionAnswered(QString key, bool accepted)
{
    if (key == kQuestionSilence) {
        if (!accepted || m_state != Idle)
            return;
        m_silenceChosen = true;
        FloatViewBase::callScene(recordScene(), "setRecording", {true});
        onStartRecord();
    } else if (key == kQuestionClose) {
        // Refused: the close event was already ignored, so recording simply goes on.
        if (!accepted)
            return;
        // Kept as a finished take, as 完成录制 keeps it, but the teacher asked to leave, not to
        // save: the take stays in its working folder, as a cancelled save leaves it.
        if (m_state == Recording) {
            // Writes the take's files like a normal finish, then marks its folder to be offered
            // again through recovery.
            finishTake();
            // Offered again when the module next starts or a new case begins.
            const QString folder = GuidanceContext::instance().tempDir;
            if (!RecordingRecovery::keepForLater(folder))
                moduleLog(QStringLiteral("RecordingView::close"),
                          QStringLiteral("no finished take to keep in %1").arg(folder));
        }
        onClose();
    } else if (key == kQuestionRecover) {
        // The pending take is copied and cleared first, so offerRecovery below can put the next
        // one in its place.
        const RecordingRecovery::UnfinishedTake take = m_pendingRecovery;
        m_pendingRecovery = RecordingRecovery::UnfinishedTake();
        if (take.folder.isEmpty())
            return;
        if (accepted) {
            m_openedForRecovery = false;
            recoverTake(take);
            return;
        }
        // On refusal the take is deleted, and a failed delete is only logged. The next unfinished
        // take, if any, is then asked about, so the teacher answers once per take.
        if (!RecordingRecovery::discard(take))
            moduleLog(QStringLiteral("RecordingView::offerRecovery"),
                      QStringLiteral("remove unfinished recording failed: %1").arg(take.folder));
        offerRecovery();
        // Nothing left to ask, and the teacher did not open the window for a new case.
        if (m_openedForRecovery && m_pendingRecovery.folder.isEmpty())
            onClose();
    }
}

// Asks about the first unfinished take, and only while Idle; m_pendingRecovery holds it until the
// answer comes back.
void RecordingView::offerRecovery()
{
    if (m_state != Idle)
        return;
    const QVector<RecordingRecovery::UnfinishedTake> takes = RecordingRecovery::findUnfinished(
        RecordingRecovery::workingRoot(), GuidanceContext::instance().tempDir);
    if (takes.isEmpty())
        return;
    m_pendingRecovery = takes.first();
    m_header->askQuestion(kQuestionRecover,
                          QStringLiteral("发现未完成的录制，是否恢复？"),
                          QStringLiteral("恢复"),
                          QStringLiteral("删除"));
}

// Opens the window only to offer recovery. It returns false when a session is active, the board is
// already shown or no unfinished take exists. startNew sets m_recoveryDue, so the question comes
// from onDocumentComplete once the page is loaded; the flag set afterwards lets a full refusal
// close the window.
bool RecordingView::offerUnfinished()
{
    if (m_state != Idle || m_board->isVisible()
        || RecordingRecovery::findUnfinished(RecordingRecovery::workingRoot()).isEmpty())
        return false;
    // The same way in as a new case, so the question is asked over the window it concerns.
    startNew();
    m_openedForRecovery = true;
    return true;
}

// On failure nothing moves and the view stays as it was. On success the take's folder replaces
// tempDir, and the fresh folder made for the new case is deleted unless it is the same folder. The
// take then opens in preview, where finishing writes its case files.
void RecordingView::recoverTake(const RecordingRecovery::UnfinishedTake &take)
{
    QString error;
    if (!RecordingRecovery::recover(take, &error)) {
        moduleLog(QStringLiteral("RecordingView::recoverTake"),
                  QStringLiteral("recover %1 failed: %2").arg(take.mediaPath, error));
        // The files stay where they are: nothing the teacher made is thrown away.
        tell(QStringLiteral("无法恢复这次录制：%1").arg(error));
        return;
    }
    // The recovered take's folder becomes the case's working folder; the fresh one the new case
    // had made holds nothing yet.
    GuidanceContext &context = GuidanceContext::instance();
    if (!context.tempDir.isEmpty() && context.tempDir != take.folder)
        QDir(context.tempDir).removeRecursively();
    context.tempDir = take.folder;
    QQuickMessageBox::informationMessage(QString(),
                                         QStringLiteral("已恢复未完成的录制，请预览后完成录制。"),
                                         kMessageMs);
    startPreview(QDir::toNativeSeparators(take.mediaPath));
}

// The folder must exist and accept a temporary file, which is removed again when probe leaves
// scope. The isEmpty test comes first, so an empty tempDir never opens a probe relative to the
// current directory.
bool RecordingView::readyToRecord()
{
    const QString folder = GuidanceContext::instance().tempDir;
    QTemporaryFile probe(folder + QStringLiteral("write-check-XXXXXX"));
    if (folder.isEmpty() || !QDir(folder).exists() || !probe.open()) {
        moduleLog(QStringLiteral("RecordingView::onStartRecord"),
                  QStringLiteral("the working folder is not writable: %1").arg(folder));
        tell(QStringLiteral("无法写入录制文件夹，录制没有开始。请检查磁盘空间和文件夹权限：%1")
                 .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // A failed microphone check asks the silence question and returns false; an acceptance later
    // re-enters onStartRecord with silence chosen.
    if (!m_silenceChosen) {
        QString reason;
        if (!MicrophoneCheck::check(&reason)) {
            m_header->askQuestion(kQuestionSilence,
                                  reason
                                      + QStringLiteral("，录制的微课将没有声音。"
                                                       "是否继续录制（静音）？"),
                                  QStringLiteral("静音录制"),
                                  QStringLiteral("取消"));
            return false;
        }
    }
    // Silence chosen on purpose is recorded as such, not tried on a microphone first.
    QVantorRecorder::AudioSourceFactory voice;
    if (m_silenceChosen)
        voice = [] { return new QGeneratedAudioSource; };
    m_recorder->recorder()->setAudioSourceFactory(voice);
    return true;
}

void RecordingView::updateVoiceLevel()
{
    // Sends the recorder's current level to the record footer on each level-timer tick.
    FloatViewBase::callScene(
        recordScene(), "setVoiceLevel", {m_recorder->recorder()->voiceLevel()});
}

// Only a preview gives the board page room for the bars: a 60-high header and a 120-high footer
// send "60" and "120". While recording both are 0 and the bars float over the drawing area.
void RecordingView::fitBoardBetweenBars()
{
    int top = 0;
    int bottom = 0;
    if (m_state == Previewing) {
        if (QWindow *header = m_header->window())
            top = header->height();
        if (QWindow *footer = m_footer->window())
            bottom = footer->height();
    }
    callBoard(QStringLiteral("setboardarea"), {QString::number(top), QString::number(bottom)});
}

void RecordingView::showBoardFullScreen()
{
    // Also sized by hand: without a window manager a full-screen request alone changes nothing.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_board->setGeometry(screen->geometry());
    // The bars are raised after the board is shown, since the board shown last would otherwise
    // cover them.
    m_board->showFullScreen();
    raiseBars();
}

void RecordingView::raiseBars()
{
    // The bars float over the board; where no window manager honours "stay on top", the board
    // shown last would cover them.
    for (FloatViewBase *bar : {static_cast<FloatViewBase *>(m_toolbar),
                               static_cast<FloatViewBase *>(m_header),
                               static_cast<FloatViewBase *>(m_footer)}) {
        // Only a bar whose QML root is a visible window is raised; hidden bars stay hidden.
        if (auto *window = qobject_cast<QWindow *>(bar->rootObject())) {
            if (window->isVisible())
                window->raise();
        }
    }
}

// The duration timer is stopped before the board is deleted; the board has no parent that would
// delete it.
RecordingView::~RecordingView()
{
    m_durationTimer->stop();
    delete m_board;
}

QObject *RecordingView::previewScene() const
{
    return m_footer->previewFooter();
}

QObject *RecordingView::recordScene() const
{
    return m_footer->recordFooter();
}

// Opens an empty case. A new working folder is made and the resource manager and page list are
// reset before the page loads. Footer mode 0 is the one set whenever recording, and 1 the one set
// for preview, as startPreview and continueRecord show. m_recoveryDue makes the next
// onDocumentComplete offer unfinished takes once.
void RecordingView::startNew()
{
    hideGlobalUi(0);
    GuidanceContext &context = GuidanceContext::instance();
    context.activeView = GuidanceContext::RecordingViewActive;
    QFile::remove(LearnCaseBrowswer::zoomStylePath());
    context.createGuidanceTempDir();

    AuxResourceManager::instance()->reset();
    m_pages->reset();
    emit m_header->change2RecordHeader();

    m_board->Navigate(LearnCaseBrowswer::pagePath());
    m_toolbar->show();
    m_header->show();
    m_footer->callScene("switchMode", {0});
    m_footer->show();
    raiseBars();
    m_recoveryDue = true;
}

// Opens a finished case for preview by copying its media, board file and checkpoints into a fresh
// working folder. The copy results are not checked, so a missing file still leads to a preview of
// whatever was copied.
void RecordingView::preview(const QString &caseFolder)
{
    hideGlobalUi(0);
    GuidanceContext &context = GuidanceContext::instance();
    context.activeView = GuidanceContext::RecordingViewActive;
    context.createGuidanceTempDir();

    const QString media = context.tempDir + CaseFiles::kPreviewMedia;
    QFile::copy(caseFolder + CaseFiles::kMedia, media);
    QFile::copy(caseFolder + CaseFiles::kBoard, CaseFiles::boardOf(media));
    const QString bookmark = recordFile(CaseFiles::kCheckpoints);
    QFile::copy(caseFolder + CaseFiles::kCheckpoints, bookmark);

    QJsonArray checkpoints;
    AuxResourceManager *aux = AuxResourceManager::instance();
    // A result of 0 means the bookmark was read. Its checkpoints go to the preview footer, and the
    // question ids it names are loaded into a freshly reset resource manager.
    if (aux->readBookmark(bookmark, checkpoints) == 0) {
        FloatViewBase::callScene(
            previewScene(), "setAuxData", {QVariant(checkpoints.toVariantList())});
        aux->reset();
        aux->questionIdsFromBookmark(bookmark);
    } else {
        moduleLog(QStringLiteral("RecordingView::preview"),
                  QStringLiteral("parse .bookmark failed."));
    }
    startPreview(media);
}

void RecordingView::setStudyMaterials(const QVariant &materials)
{
    m_footer->callScene("setStudyMaterials", {materials});
}

// The media is not opened here: it waits in m_pendingPreview until the reloaded page reports
// DocumentComplete. The toolbar is hidden, because nothing is drawn in preview.
void RecordingView::startPreview(const QString &mediaFile)
{
    m_state = Previewing;
    m_toolbar->hide();
    m_header->callScene("setFinishBtnVisible", {true});
    emit m_header->change2PreviewHeader();
    m_pendingPreview = mediaFile;
    m_board->Navigate(LearnCaseBrowswer::pagePath());
    m_header->show();
    m_footer->show();
    m_footer->callScene("switchMode", {1});
}

// Runs after every page load. It resets the board to pen mode, an empty drawing and background 0,
// which in Idle also becomes the kept background. The board is read-only only in preview, and the
// current pen state is sent to the toolbar.
void RecordingView::onDocumentComplete()
{
    m_board->setBoardPenMode();
    m_replay.resetBoard();
    onBackgroundChanged(0);
    m_board->setReadOnly(m_state == Previewing);
    showBoardFullScreen();
    fitBoardBetweenBars();
    m_toolbar->callScene("showPenState",
                         {m_board->penColor(),
                          m_board->penWidth(),
                          m_board->rasterColor(),
                          m_board->rasterWidth()});
    if (m_recoveryDue && m_state == Idle) {
        m_recoveryDue = false;
        // Asked once the header is on screen above the board, so the question is seen.
        QWindow *header = m_header->window();
        if (header && !header->isVisible()) {
            // The connection is held in a shared pointer so the handler can disconnect itself
            // after the first time the header becomes visible.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(header, &QWindow::visibleChanged, this, [this, once](bool visible) {
                if (!visible)
                    return;
                disconnect(*once);
                // Once the header has finished showing: a pop-up shown while its parent is
                // still being mapped is only noted, never shown.
                QTimer::singleShot(0, this, &RecordingView::offerRecovery);
            });
        } else {
            offerRecovery();
        }
    }

    // The preview plays once the page can draw what the player hands it.
    if (m_state == Previewing && !m_pendingPreview.isEmpty()) {
        // Cleared before opening, so a later page load does not play the same file again.
        const QString media = m_pendingPreview;
        m_pendingPreview.clear();
        m_player->open(media);
        m_player->play();
    }
}

void RecordingView::onPictureBoard()
{
    m_board->bringToFront(QStringLiteral("pictureboard"));
}

void RecordingView::onImageInserted(QString path)
{
    // A file URL loses its scheme; on this platform the path it names keeps its leading "/".
    putImage2Browser(AuxResourceManager::attachmentPath(path));
}

// The bars are hidden while the camera picker runs and shown and raised afterwards, whether or not
// it succeeds. A non-zero result is an error to report; an empty path with no error means nothing
// was taken.
void RecordingView::onInsertInsertFromCamera()
{
    m_header->hide();
    m_footer->hide();
    m_toolbar->hide();
    QString path;
    const int error = PickPicture::fromCamera(&path);
    m_header->show();
    m_footer->show();
    m_toolbar->show();
    raiseBars();
    if (error != 0) {
        moduleLog(QStringLiteral("RecordingView::onInsertInsertFromCamera"),
                  QStringLiteral("pick picture from camera failed. errno = %1").arg(error));
        tell(QStringLiteral("无法用摄像头拍照（错误 %1）。").arg(error));
        return;
    }
    if (!path.isEmpty())
        putImage2Browser(path);
}

// Rejects images less than 50 wide or 100 tall; an unreadable file gives a null pixmap of 0×0 and
// fails the same test, with its own message. For example, 40×200 fails on width. The id is a new
// UUID plus the file's suffix. The URL has backslash separators and is wrapped in double quotes.
void RecordingView::putImage2Browser(const QString &path)
{
    const QPixmap pixmap(path);
    if (pixmap.width() < 50 || pixmap.height() < 100) {
        moduleLog(QStringLiteral("RecordingView::putImage2Browser"),
                  QStringLiteral("the image is too samll:%1,width:%2,height:%3")
                      .arg(path)
                      .arg(pixmap.width())
                      .arg(pixmap.height()));
        tell(pixmap.isNull()
                 ? QStringLiteral("无法插入“%1”：它不是可以打开的图片。").arg(QFileInfo(path).fileName())
                 : QStringLiteral("图片太小，无法插入（至少 50 × 100 像素）。"));
        return;
    }
    PictureBoardItem item;
    item.id = QUuid::createUuid().toString() + QLatin1Char('.') + QFileInfo(path).suffix();
    item.w = pixmap.width();
    item.h = pixmap.height();
    item.r = 0;
    QString url = path;
    url.replace(QLatin1Char('/'), QLatin1Char('\\'));
    item.url = QLatin1Char('"') + url + QLatin1Char('"');
    m_board->addPicture(item);

    // The id-to-file mapping goes to the recorder mid-take, or to the current page while Idle; in
    // preview only the board shows the picture.
    if (m_state == Recording) {
        m_recorder->putResource(item.id, path);
    } else if (m_state == Idle) {
        if (BoardPagePtr page = m_pages->currentPage())
            page->pictureResources.append({item.id, path});
    }
}

void RecordingView::onPptConvertFinished(QVariant jpgsPath)
{
    // The page being left is captured first; whether the board is empty decides how
    // appendPagesFromPpt treats the current page.
    captureThumbnail();
    const bool empty = m_board->isEmpty(QStringLiteral("all"));
    if (m_pages->appendPagesFromPpt(jpgsPath.toString(), empty))
        showPage(PageMoment::Turn);
}

void RecordingView::onNextPage()
{
    // Each turn captures the page being left before the page manager moves on; the board is
    // redrawn only when the move happened.
    captureThumbnail();
    if (m_pages->next())
        showPage(PageMoment::Turn);
}

void RecordingView::onPriorPage()
{
    captureThumbnail();
    if (m_pages->prior())
        showPage(PageMoment::Turn);
}

void RecordingView::onGotoPage(int index)
{
    captureThumbnail();
    if (m_pages->select(index))
        showPage(PageMoment::Turn);
}

void RecordingView::onGotoPageFromThumbnail(int index)
{
    // No capture here: onShowPagesThumbnail captured the page when the panel opened.
    m_pages->go2(index);
    showPage(PageMoment::Turn);
}

void RecordingView::onAppendOnePage()
{
    // The new page starts with a blank board; nothing is restored, so showPage is not called.
    captureThumbnail();
    m_pages->appendOnePage();
    m_replay.resetBoard();
}

void RecordingView::onRemoveCurrentPage()
{
    // No capture, since the page being left is the one removed.
    if (m_pages->removeCurrentPage())
        showPage(PageMoment::Turn);
}

void RecordingView::onShowPagesThumbnail()
{
    captureThumbnail();
    FloatViewBase::callScene(recordScene(),
                             "setPagesThumbnail",
                             {QVariant(m_pages->thumbnails()), m_pages->currentIndex()});
}

// Saves a scaled grab of the board as "<id>.jpg" in the thumbnail folder. It is skipped with no
// current page, no screen, a hidden board or a zero thumbnail width. The grab is stretched to the
// exact thumbnail size, ignoring aspect, and a failed save keeps the page's previous
// thumbnailPath.
void RecordingView::captureThumbnail()
{
    BoardPagePtr page = m_pages->currentPage();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!page || !screen || !m_board->isVisible() || m_thumbWidth <= 0)
        return;
    const QString path = recordFile(CaseFiles::kThumbnailFolder) + QDir::separator()
                         + QString::number(page->id) + QStringLiteral(".jpg");
    // The board's own content: a grab of the screen would take the bars and any progress window
    // floating over it too.
    const QPixmap shot = m_board->grab().scaled(
        m_thumbWidth, m_thumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!shot.isNull() && shot.save(path, "JPG"))
        page->thumbnailPath = path;
}

long RecordingView::currentPageId() const
{
    BoardPagePtr page = m_pages->currentPage();
    // With no current page, recorded data is tagged with the resume id set by continueRecord.
    return page ? page->id : m_pages->resumeBoardPageId();
}

// Redraws the current page from scratch. Outside a recording the page's stored picture state and
// stroke chunks are restored. Mid-recording the recorder notes the moment and returns what it
// holds for the page, so the board shows what was recorded.
void RecordingView::showPage(PageMoment moment)
{
    BoardPagePtr page = m_pages->currentPage();
    if (!page)
        return;
    m_replay.resetBoard();
    if (!page->backImage.isEmpty())
        m_board->setBackImage(page->backImage);
    if (m_state != Recording) {
        if (!page->pictureData.isEmpty())
            m_board->setPictureData(page->pictureData);
        if (!page->boardData.isEmpty())
            m_board->setBoardData(page->boardData.join(QString()));
        return;
    }
    const PageDrawing drawing = m_recorder->recordPage(moment, page);
    if (!drawing.strokes.isEmpty())
        m_board->setBoardData(drawing.strokes);
    if (drawing.pictures)
        m_board->setPictureData(page->pictureData);
}

QString RecordingView::keptBackground() const
{
    return m_recorder->keptBackground();
}

// The duration is read before the recorder stops, and the page being left is captured before the
// recorder's file is handed to the preview.
void RecordingView::onPreview()
{
    if (m_state != Recording)
        return;
    // The page being left gets its picture like every other page.
    captureThumbnail();
    m_levelTimer->stop();
    GuidanceContext::instance().duration = m_recorder->duration();
    m_durationTimer->stop();
    m_recorder->stop();
    startPreview(QDir::toNativeSeparators(m_recorder->filePath()));
}

// Mid-recording strokes go to the recorder under the current page id; while Idle they are stored
// as chunks on the page; in preview they are dropped.
void RecordingView::onBoardData(QString data)
{
    if (m_state == Recording) {
        m_recorder->pushPageData(data, currentPageId());
    } else if (m_state == Idle) {
        if (BoardPagePtr page = m_pages->currentPage())
            page->boardData.append(data);
    }
}

void RecordingView::onPictureData(QString data, quint8 type)
{
    // Clear events are not passed on in any state; in preview nothing is kept.
    if (m_state == Previewing || type == PictureBoardControler::PicturesCleared)
        return;
    BoardPagePtr page = m_pages->currentPage();
    if (m_state == Recording) {
        m_recorder->pushPageData(data, currentPageId());
        if (!page)
            return;
    }
    // The page keeps the board's whole picture state, not just the change, so showPage can restore
    // it in one call.
    if (page)
        page->pictureData = m_board->pictureState();
}

void RecordingView::onBackgroundChanged(int value)
{
    // The background is always shown. It is recorded mid-take, kept as the starting background
    // while Idle, and only shown in preview.
    BoardReplay::showBackground(m_board, backgroundFileName(value));
    if (m_state == Recording)
        m_recorder->pushBackground(value);
    else if (m_state == Idle)
        m_recorder->keepBackground(value);
}

// The next five slots pass their arguments on to the shared resource manager unchanged.
void RecordingView::onInsertQuestionFromDBSystem(int ms)
{
    AuxResourceManager::instance()->insertQuestionFromDBSystem(ms);
}

void RecordingView::onInsertQuestionFromEBook(int ms)
{
    AuxResourceManager::instance()->insertQuestionFromEBook(ms);
}

void RecordingView::onInsertBook(int ms)
{
    AuxResourceManager::instance()->insertBook(ms);
}

void RecordingView::onBookPageInserted(QVariant *data)
{
    AuxResourceManager::instance()->onBookPageInserted(data);
}

void RecordingView::onQuesionFromEBookInserted(QVariant *data)
{
    AuxResourceManager::instance()->onQuesionFromEBookInserted(data);
}

void RecordingView::onPreviewBookPageSignal(QString bookguid, int page)
{
    AuxResourceManager::instance()->previewBookPage(bookguid, page);
}

void RecordingView::onPreviewQuestionsSignal(QStringList questionguids)
{
    AuxResourceManager::instance()->previewQuestions(questionguids);
}

void RecordingView::onQuestionsDetailGetDone(QVariant time, QVariant data)
{
    // The resource manager answers every view; the video-mark view may have asked.
    if (GuidanceContext::instance().activeView != GuidanceContext::RecordingViewActive)
        return;
    // Passed on to the footer's QML.
    emit m_footer->questionsDetailGetDone(time, data);
}

void RecordingView::onBookpagesDetailGetDone(QVariant time, QVariant data)
{
    // The resource manager answers every view; the video-mark view may have asked.
    if (GuidanceContext::instance().activeView != GuidanceContext::RecordingViewActive)
        return;
    emit m_footer->bookpagesDetailGetDone(time, data);
}

// Serves both the first start and a resume after pause. From Idle the checks run first, and a
// failure sets the footer's button back to not recording. A first start creates and starts the
// recorder, then records the Start moment with the current page, which may be null.
void RecordingView::onStartRecord()
{
    if (m_state == Idle && !readyToRecord()) {
        FloatViewBase::callScene(recordScene(), "setRecording", {false});
        return;
    }
    if (m_state == Idle) {
        m_board->setReadOnly(false);
        m_state = Recording;
        m_recorder->create();
        m_recorder->start();
        m_header->callScene("setFinishBtnVisible", {true});
        m_recorder->recordPage(PageMoment::Start, m_pages->currentPage());
    } else if (m_state == Recording) {
        m_board->setReadOnly(false);
        m_recorder->start();
    }
    // Timers start in each call, so a resume brings back the duration and level display that
    // onPauseRecord stopped.
    m_durationTimer->start();
    m_levelTimer->start();
    FloatViewBase::callScene(recordScene(), "setSilent", {m_silenceChosen});
}

void RecordingView::onPauseRecord()
{
    // The board turns read-only while paused, so nothing is drawn that the recorder would not
    // capture.
    m_board->setReadOnly(true);
    m_recorder->pause();
    m_durationTimer->stop();
    m_levelTimer->stop();
    FloatViewBase::callScene(recordScene(), "setVoiceLevel", {0});
}

void RecordingView::updateDuration()
{
    FloatViewBase::callScene(recordScene(), "setDuration", {m_recorder->duration()});
}

// Ignored while Idle. The files are written before onClose clears the session, and lessonFinished
// follows the close.
void RecordingView::onDoneRecord()
{
    if (m_state == Idle)
        return;
    finishTake();
    onClose();
    emit lessonFinished();
}

// Takes the media either from the recorder mid-take or from the player in preview, where the
// duration comes from the preview footer. Each of the four writes is logged on failure, and the
// rest still run.
void RecordingView::finishTake()
{
    GuidanceContext &context = GuidanceContext::instance();
    QString source;
    if (m_state == Recording) {
        captureThumbnail();
        m_levelTimer->stop();
        context.duration = m_recorder->duration();
        m_durationTimer->stop();
        m_recorder->stop();
        source = m_recorder->filePath();
    } else {
        context.duration = FloatViewBase::callScene(previewScene(), "getDuration").toInt();
        m_player->stop();
        source = m_player->fileName();
    }
    // The recorder and player give native paths, while LessonPair gets forward slashes.
    source = QDir::fromNativeSeparators(source);

    const QString operation = QLatin1String(kDoneOperation);
    // The media and its board go in as one pair: a kill part-way leaves the previous pair.
    QString failedFile;
    // failedFile says which half of the pair failed, so the log names the board or the media file.
    if (!LessonPair::replace(source, recordFile(CaseFiles::kMedia), nullptr, &failedFile))
        moduleLog(operation,
                  failedFile.endsWith(CaseFiles::kBoard)
                      ? QStringLiteral("copy temp board file failed.")
                      : QStringLiteral("copy temp media file failed."));

    AuxResourceManager *aux = AuxResourceManager::instance();
    int error = aux->writeBookmark(FloatViewBase::callScene(previewScene(), "getAuxData"),
                                   recordFile(CaseFiles::kCheckpoints));
    if (error != 0)
        moduleLog(operation, QStringLiteral("save bookmark failed. errno = %1").arg(error));
    error = aux->setQuestionIds(FloatViewBase::callScene(previewScene(), "getQuestionGuids"));
    if (error != 0)
        moduleLog(operation, QStringLiteral("save questions failed. errno = %1").arg(error));
    error = aux->setAttachments(m_footer->callScene("getStudyMaterials"));
    if (error != 0)
        moduleLog(operation, QStringLiteral("save appendix failed. errno = %1").arg(error));
}

// Tears the session down from any state. m_closingBoard is true only around the board's close, so
// eventFilter lets that close through without asking. The recorder, player, pages, state and
// recovery flags are all reset. The working folder is removed only if it is empty, and activeView
// is cleared before closed is emitted.
void RecordingView::onClose()
{
    showGlobalUi(0);
    m_toolbar->callScene("onCloseFloatWindows");
    m_toolbar->hide();
    m_closingBoard = true;
    m_board->close();
    m_closingBoard = false;
    m_header->callScene("setFinishBtnVisible", {false});
    m_header->hide();
    m_footer->callScene("resetUI");
    m_footer->hide();
    m_levelTimer->stop();
    m_recorder->close();
    m_player->stop();
    m_pages->clear();
    m_state = Idle;
    m_pendingPreview.clear();
    m_openedForRecovery = false;
    m_recoveryDue = false;
    m_pendingRecovery = RecordingRecovery::UnfinishedTake();
    // A case left before anything was made in it leaves no folder behind; a finished or kept
    // take's folder holds its files and stays.
    const QString folder = GuidanceContext::instance().tempDir;
    if (!folder.isEmpty()
        && RecordingRecovery::removeEmptyFolder(RecordingRecovery::workingRoot(), folder))
        moduleLog(QStringLiteral("RecordingView::onClose"),
                  QStringLiteral("removed the empty working folder %1").arg(folder));
    GuidanceContext::instance().activeView = GuidanceContext::NoView;
    emit closed();
}

void RecordingView::onContinueRecordPrompt()
{
    // Playback pauses while the preview footer asks where to continue from; the answer arrives in
    // continueRecord.
    m_player->pause();
    FloatViewBase::callScene(previewScene(), "onContinueRecordPrompt");
}

// Continues recording from ms into the previewed file; ms of 0 or less is ignored. The file name
// is read before the player stops, and the board is shown full screen with the recording bars and
// no room kept for them.
void RecordingView::continueRecord(int ms)
{
    if (ms <= 0)
        return;
    m_state = Recording;
    const QString source = QDir::fromNativeSeparators(m_player->fileName());
    m_player->stop();
    emit m_header->change2RecordHeader();
    showBoardFullScreen();
    m_board->setReadOnly(false);
    m_toolbar->show();
    m_header->show();
    m_footer->callScene("switchMode", {0});
    m_footer->show();
    fitBoardBetweenBars();

    m_recorder->restart(source, ms);
    m_durationTimer->start();
    m_levelTimer->start();

    // -1 means the recorder has no board page to return to, so the board stays as it is.
    const int lastPage = m_recorder->lastBoardPageId();
    if (lastPage == -1)
        return;
    // A known page is redrawn with the Resume moment. Otherwise no page is current, new page ids
    // continue after the recorder's last, and the resume id keeps currentPageId tagging new data
    // with the page that was being recorded.
    if (m_pages->gotoPageId(lastPage)) {
        showPage(PageMoment::Resume);
    } else {
        m_pages->setNextId(m_recorder->lastPageId() + 1);
        m_pages->setCurrentIndex(-1);
        emit m_pages->pagesChanged(-1, m_pages->count());
        m_pages->setResumeBoardPageId(lastPage);
    }
}

// A press on the board brings the bars back and closes their floating windows; the footer is shown
// again only in preview.
void RecordingView::onMouseClicked()
{
    if (m_state == Previewing)
        m_footer->show();
    m_footer->callScene("closeFloatWindows");
    m_toolbar->callScene("onCloseFloatWindows");
    m_header->show();
    raiseBars();
}
