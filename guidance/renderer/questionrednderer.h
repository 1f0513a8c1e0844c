#pragma once

// The question view: a frameless full-screen window that shows a set of questions page by page
// on the host's question page, so that a student answers them (or, in notes mode, writes notes
// beside the teacher's remarks and explanations). Answers, board layers and notes go to the
// local answer store as the student works; favourites and the notes upload go to the school.
//
// The player creates it, shows it, connects OnWillDestroy / OnDestroy and hands it the questions
// with SetQuestions. It deletes itself when it is closed.

#include "answerrecords.h"
#include "paintconfigure.h"
#include "publicobjects.h"
#include "questionrules.h"
#include "questionsource.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>
#include <QWidget>

class CollectionSynchronizer;
class QExerciseToolbarWidget;
class QHtmlViewContentAdapter;
class QQuickWidget;
class QQuickItem;
class QTimer;
class VantorWebBrowser2;

class QuestionRednderer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(
        int QuestionCount READ QuestionCount WRITE setQuestionCount NOTIFY QuestionCountChanged)
    Q_PROPERTY(QString submitButtonText READ submitButtonText WRITE setSubmitButtonText NOTIFY
                   submitButtonTextChanged)
    Q_PROPERTY(bool closeButtonVisible READ closeButtonVisible WRITE setCloseButtonVisible NOTIFY
                   closeButtonVisibleChanged)

public:
    // Pen settings of the question view are kept under this module number.
    static constexpr int kPaintModule = 6;

    QuestionRednderer(int userId, bool notesMode, QWidget *parent = nullptr);
    ~QuestionRednderer() override;

    // The questions to show: the sources (kept as long as the window lives) and the questions'
    // guids, in order. Guids the bank does not hold are left out with a message.
    void SetQuestions(const QuestionSourceListPtr &sources, const QVector<QUuid> &guids);

    int QuestionCount() const { return m_questionCount; }
    QString submitButtonText() const { return m_submitButtonText; }
    bool closeButtonVisible() const { return m_closeButtonVisible; }

    int userId() const { return m_userId; }
    bool notesMode() const { return m_notesMode; }
    int currentPage() const { return m_currentPage; }
    QVector<QuestionRules::PageRange> pages() const { return m_pages; }
    UniqueKeyList keys() const { return m_keys; }
    QuestionSourceListPtr sources() const { return m_sources; }

    VantorWebBrowser2 *webView() const { return m_webView; }
    QExerciseToolbarWidget *toolbar() const { return m_toolbar; }
    QHtmlViewContentAdapter *adapter() const { return m_adapter; }
    QQuickItem *titleBarScene() const;
    QQuickItem *pagerScene() const;

signals:
    void OnDestroy();
    void OnWillDestroy();
    void ClearPages();
    void SetPages(QVariant pages_ids, QVariant pages_names);
    void SetPageChecked(QVariant id);
    void QuestionCountChanged(int count);
    void submitButtonTextChanged(QString text);
    void closeButtonVisibleChanged(bool visible);

public slots:
    void OnWebViewJavaScriptCall(QString retval);
    void OnQuestionsUseRecordsLoaded() {}
    void
    OnQuestionsAnswersLoad(qint32 userId, UniqueKeyList keys, QuestionsAnswersDetailsList details);
    void
    OnQuestionsAnswersSync(qint32 userId, UniqueKeyList keys, QuestionsAnswersDetailsList details);
    void OnSubmitNotesClicked();
    void OnCloseClicked();
    void OnPageSelected(QString index);
    void OnUploadQuestionNotes(qint64 flag, qint32 result, UploadQuestionNotesParaPtr para);
    void OnCollect(qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys);
    void OnRemove(qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys);
    void setQuestionCount(int count);
    void setSubmitButtonText(const QString &text);
    void setCloseButtonVisible(bool visible);
    void OnQuestinExplainSelectorAccepted(QString user_name,
                                          int user_id,
                                          int user_type,
                                          QString display_name)
    {}
    void OnQuestinUseRecordsSelectorRejected() {}
    void OnQuestinUseRecordsSelectorAccepted(QString source_id, QString question_id, int source) {}
    void OnBackgroundClicked();
    void OnPaintPenSettingChanged(int sizeIndex, int colorIndex, int tool);

private:
    // One board of the set: a plain question (subid -1), a composite parent (0) or a part (>= 1).
    struct Board
    {
        int htmlid = 0;
        int subid = -1;
        int questionIndex = 0;
        UniqueKeyPtr key;
        ExerciseContentDetailsPtr content;
    };

    QString layerOfWork() const;
    QStringList layers() const;
    const Board *boardAt(int htmlid, int subid) const;
    const Board *boardOf(const QJsonObject &event, const char *htmlKey, const char *subKey) const;
    QVector<const Board *> boardsOfPage(int page) const;
    static QString cacheKey(const UniqueKey &key);
    QuestionsAnswersDetailsPtr cached(const Board &board);

    void handleQueuedEvents();
    void handleEvent(const QJsonObject &event);
    void handleButton(const QJsonObject &event);
    void whenPageAnswers();
    void onReady();
    void applyPenSettings();
    void showPage();
    void storeAnswers(qint32 userId, const QuestionsAnswersDetailsList &details);
    void restoreBoard(const Board &board);
    void showAnswer(const Board &board, const QuestionsAnswersDetails &record);

    bool saveBoard(const Board &board);
    // Saves every board the page reports changed; false when one could not be stored.
    bool saveChangedBoards();
    void saveOption(const Board &board, const QString &option);
    void addPicture(const Board &board, const QString &file);
    void toggleFavorite(const Board &board, bool on);
    void favoriteAnswered(qint64 flag, qint32 retval, const UniqueKeyList &keys, bool on);
    void goToPage(int page);
    void navigate();
    void uploadNotes();
    void leave();
    bool validUser() const;
    qint64 tag() const;
    void message(const QString &text);

    VantorWebBrowser2 *m_webView = nullptr;
    QExerciseToolbarWidget *m_toolbar = nullptr;
    QHtmlViewContentAdapter *m_adapter = nullptr;
    int m_userId = 0;
    QPointer<CollectionSynchronizer> m_synchronizer;
    int m_currentPage = 1;
    QVector<QuestionRules::PageRange> m_pages;
    QHash<QString, QuestionsAnswersDetailsPtr> m_answers;
    ExerciseContentDetailsList m_questions;
    UniqueKeyList m_keys;
    bool m_notesMode = false;
    QString m_submitButtonText;
    bool m_closeButtonVisible = false;
    PaintConfigure m_paintConfig;

    QuestionSourceListPtr m_sources;
    QVector<Board> m_boards;
    int m_questionCount = 0;
    bool m_pageReady = false;
    bool m_readyPending = false;
    QTimer *m_eventTimer = nullptr;
    QVector<QJsonObject> m_queuedEvents;
    bool m_uploading = false;
    bool m_leaving = false;
    QQuickWidget *m_titleBar = nullptr;
    QQuickWidget *m_pager = nullptr;
};
