#pragma once

#include "board/boardreplay.h"
#include "latin1.h"
#include "record/boardpage.h"
#include "record/recordingrecovery.h"
#include "record/recordoperator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

Q_DECLARE_METATYPE(QVariant *)

class LearnCaseBrowswer;
class PagesManager;
class PlayOperator;
class QTimer;
class RecordingFooterView;
class RecordingHeaderView;
class RecordingToolbarView;

// The full-screen recording window: the whiteboard page with the toolbar, header and footer
// floating over it. It records a new lesson page by page, previews it, continues it from a
// chosen moment, takes pictures, slides, questions and textbook pages, and on "done" leaves the
// lesson's files in the case's temporary folder for the save step.
class RecordingView : public QObject
{
    Q_OBJECT
public:
    enum RecordState { Idle = 0, Recording = 1, Previewing = 2 };

    explicit RecordingView(QObject *parent = nullptr);
    ~RecordingView() override;

    void startNew();
    // When a killed recording left an unfinished take, opens the window and asks whether to
    // recover it, as a new case does; "no" then closes the window again. False (and nothing
    // shown) when there is none or the window is in use.
    bool offerUnfinished();
    // Opens a saved case for preview and continuation; `caseFolder` ends with a separator.
    void preview(const QString &caseFolder);
    // The case's attachments, shown in the preview footer's study-material panel.
    void setStudyMaterials(const QVariant &materials);

    RecordState state() const { return m_state; }
    QString keptBackground() const;
    int thumbWidth() const { return m_thumbWidth; }
    int thumbHeight() const { return m_thumbHeight; }

    LearnCaseBrowswer *board() const { return m_board; }
    RecordingHeaderView *header() const { return m_header; }
    RecordingFooterView *footer() const { return m_footer; }
    RecordingToolbarView *toolbar() const { return m_toolbar; }
    PagesManager *pages() const { return m_pages; }
    PlayOperator *player() const { return m_player; }
    RecordOperator *recorder() const { return m_recorder; }

    // Keys of the questions the window asks through the header, and their texts.
    static constexpr QLatin1String kQuestionRecover = "recover"_l1;
    static constexpr QLatin1String kQuestionSilence = "silence"_l1;
    static constexpr QLatin1String kQuestionClose = "close"_l1;
    // The unfinished take the window is asking about, if any.
    RecordingRecovery::UnfinishedTake pendingRecovery() const { return m_pendingRecovery; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void bookPagesInserted(QVariant *data);
    void bookQuestionsInserted(QVariant *data);
    // The window closed (after done or cancel).
    void closed();
    // A take is finished and its files are in the case's temporary folder: the module object
    // opens the save view, where the teacher names, files and keeps the lesson.
    void lessonFinished();

private slots:
    void onClose();
    void onDocumentComplete();
    void onPictureBoard();
    void onImageInserted(QString path);
    void onInsertInsertFromCamera();
    void onPptConvertFinished(QVariant jpgsPath);
    void onNextPage();
    void onPriorPage();
    void onGotoPage(int index);
    void onAppendOnePage();
    void onRemoveCurrentPage();
    void onPreview();
    void onBoardData(QString data);
    void onPictureData(QString data, quint8 type);
    void onBackgroundChanged(int value);
    void onInsertQuestionFromDBSystem(int ms);
    void onInsertQuestionFromEBook(int ms);
    void onInsertBook(int ms);
    void onBookPageInserted(QVariant *data);
    void onQuesionFromEBookInserted(QVariant *data);
    void onPreviewBookPageSignal(QString bookguid, int page);
    void onPreviewQuestionsSignal(QStringList questionguids);
    void onQuestionsDetailGetDone(QVariant time, QVariant data);
    void onBookpagesDetailGetDone(QVariant time, QVariant data);
    void onStartRecord();
    void onPauseRecord();
    void onDoneRecord();
    void onContinueRecordPrompt();
    void continueRecord(int ms);
    void onMouseClicked();
    void onShowPagesThumbnail();
    void onGotoPageFromThumbnail(int index);
    void updateDuration();
    void onQuestionAnswered(QString key, bool accepted);
    void updateVoiceLevel();

private:
    // Checks that a recording can start (working folder writable, microphone or silence chosen);
    // otherwise tells the teacher and returns false.
    bool readyToRecord();
    // Stops the recording or the preview and leaves the take (media, board, checkpoints,
    // questions and study materials) in the case's working folder; the window stays open.
    void finishTake();
    void offerRecovery();
    void recoverTake(const RecordingRecovery::UnfinishedTake &take);
    // Keeps the whole board visible between the bars while previewing; all of the window while
    // recording.
    void fitBoardBetweenBars();
    void callBoard(const QString &function, const QVector<QString> &arguments = {});
    void startPreview(const QString &mediaFile);
    void showBoardFullScreen();
    void raiseBars();
    void captureThumbnail();
    // Shows the current page; while recording, what of it is due at `moment` (a Turn or a
    // Resume) goes into the recording first.
    void showPage(PageMoment moment);
    void putImage2Browser(const QString &path);
    long currentPageId() const;
    QObject *previewScene() const;
    QObject *recordScene() const;

    LearnCaseBrowswer *m_board;
    RecordingHeaderView *m_header;
    RecordingFooterView *m_footer;
    RecordingToolbarView *m_toolbar;
    PagesManager *m_pages;
    PlayOperator *m_player;
    RecordOperator *m_recorder;
    // Draws the previewed lesson on the board.
    BoardReplay m_replay;
    QTimer *m_durationTimer;

    RecordState m_state = Idle;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    // A preview starts playing once the freshly loaded page can draw.
    QString m_pendingPreview;
    QTimer *m_levelTimer = nullptr;
    // The teacher chose to record without a microphone: asked once.
    bool m_silenceChosen = false;
    // A new case looks for unfinished takes once its board is up.
    bool m_recoveryDue = false;
    RecordingRecovery::UnfinishedTake m_pendingRecovery;
    bool m_closingBoard = false;
    // The window was opened only to ask about unfinished takes, not for a new case.
    bool m_openedForRecovery = false;
};
