#pragma once

#include "statistics/casetally.h"
#include "statisticsrecords.h"
#include "teachingcaserecords.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWidget>

class PersonListDialog;
class QHtmlViewContentAdapter;
class QQuickItem;
class QQuickWidget;
class QTimer;
class VantorWebBrowser2;

// The teacher's answer browser of one sent case: one question at a time on the teacher's question
// page, with one student's work on it (his options, his blanks and his handwriting, read-only),
// paging through the questions (bottom bar) and through the class (the class list, or the page's
// next button, which goes on to the next student who answered the question).
//
// The window manager creates it once and calls InitData at every opening; it reads everything
// again then, so a student who handed in meanwhile is there.
class QuestionDataView : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionDataView(QWidget *parent = nullptr);
    ~QuestionDataView() override;

    // Opens the browser on the delivery `item` that teacher `userId` sent, at the question
    // `questionIndex` of the case (0-based, composite questions counted once).
    void InitData(qint32 userId, const TeachCaseLocalItem &item, int questionIndex);

    int questionCount() const { return m_questions.size(); }
    int currentQuestion() const { return m_currentQuestion; }
    // The student whose work is shown; 0 for nobody's.
    qint32 currentStudentId() const;

    VantorWebBrowser2 *webView() const { return m_webView; }
    QHtmlViewContentAdapter *adapter() const { return m_adapter; }
    QQuickItem *topBarScene() const;
    QQuickItem *bottomBarScene() const;
    PersonListDialog *personListDialog() const { return m_personList; }

signals:
    void setQuestionCount(QVariant count);
    void setPersonCountInfo(QVariant shouldSubmit, QVariant submitted);
    void setIndexCount(QVariant count, QVariant current);
    void setpersonrealcount(QVariant submitted);
    void MyWindowClose();

public slots:
    void OnPersoninfoClick();
    void OnWindowClose();
    void OnIndexClick(int index);
    void onNavigateComplete();
    void OnJavaScriptCall(QString text);
    void OnStudentClick(int userId);

protected:
    // The class list is a window of its own: it goes with the browser.
    void hideEvent(QHideEvent *event) override;

private:
    // One board of the question shown: a plain question (subid -1), a composite question's
    // parent (0) or one of its parts (1..n).
    struct Board
    {
        int subid = -1;
        ExerciseContentDetailsPtr content;
        int row = -1; // its row of the tally, for judging an answer
    };

    QVector<Board> boardsOf(int questionIndex) const;
    const TeachingCaseUserDataInfo *student(int index) const;
    const QuestionAnswerItem *answerOf(const TeachingCaseUserDataInfo &student,
                                       const ExerciseContentDetails &question,
                                       const Board &board) const;
    bool answered(const TeachingCaseUserDataInfo &student, int questionIndex) const;
    int answeredCount(int questionIndex) const;
    int firstStudentFor(int questionIndex) const;
    const QVector<StudentAnswerBoard> &boardsOfStudent(const TeachingCaseUserDataInfo &student);

    void navigate();
    void handleQueuedEvents();
    void handleEvent(const QJsonObject &event);
    void handleButton(const QJsonObject &event);
    void whenPageAnswers();
    void showQuestion();
    void showAnswer(const ExerciseContentDetails &question,
                    const Board &board,
                    const TeachingCaseUserDataInfo *student);
    void nextStudent();
    void emitCounts();
    void message(const QString &text);

    VantorWebBrowser2 *m_webView = nullptr;
    QHtmlViewContentAdapter *m_adapter = nullptr;
    QQuickWidget *m_topBar = nullptr;
    QQuickWidget *m_bottomBar = nullptr;
    PersonListDialog *m_personList = nullptr;
    QTimer *m_eventTimer = nullptr;
    QVector<QJsonObject> m_queuedEvents;
    bool m_pageReady = false;
    bool m_readyPending = false;

    qint32 m_userId = 0;
    TeachCaseLocalItem m_item;
    ExerciseContentDetailsList m_questions;
    QVector<CaseTally::QuestionRow> m_rows;
    QVector<TeachingCaseUserDataInfo> m_students;
    // Boards of the students read so far, by user id (read when a student is first shown).
    QHash<qint32, QVector<StudentAnswerBoard>> m_studentBoards;
    int m_currentQuestion = 0;
    int m_currentStudent = -1;
};
