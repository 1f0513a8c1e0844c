/*
 * Shows one student his own results for a case in a frameless full-screen window whose QML scene
 * comes from embedStatisticsScene. InitData collects the guids of the case's question resources,
 * reads those questions from the question bank and the student's stored answers, and turns each
 * stored answer into a CaseTally::StudentAnswer before handing everything to showResults.
 * showResults keeps the case and the rows from CaseTally::questionRows, then sends the title and
 * the result rows to the scene through two signals that the constructor routes to scene functions.
 * The scene's clicks come back as slots that turn a row index into a request to open the questions
 * or to play the case.
 */
#include "statistics/questionstatic.h"

#include "statistics/scenewindow.h"

#include "floatviewbase.h"
#include "guidancedata.h"
#include "modulelog.h"
#include "publicobjects.h"

#include <QQuickItem>
#include <QQuickView>

QuestionStatic::QuestionStatic(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_quick = embedStatisticsScene(this, QStringLiteral("qrc:/view/qml/QuestionStatic.qml"),
                                   QStringLiteral("我的答题结果"));
    QObject *root = rootObject();
    // Without a root the scene failed to load, so no connection is made: the window still opens,
    // but its buttons do nothing and the title and rows never reach the scene.
    if (!root)
        return;
    connect(root, SIGNAL(closeClicked()), this, SLOT(OnWindowClose()));
    connect(root, SIGNAL(questionOpen(int)), this, SLOT(OnQuestionOpen(int)));
    connect(root, SIGNAL(play()), this, SLOT(OnPlay()));
    connect(this, &QuestionStatic::setwindowstitle, root, [root](const QVariant &name) {
        FloatViewBase::callScene(root, "setwindowstitle", {name});
    });
    connect(this, &QuestionStatic::setGuidacnceQuestionStaticList, root, [root](const QVariant &rows) {
        FloatViewBase::callScene(root, "setGuidacnceQuestionStaticList", {rows});
    });
}

QObject *QuestionStatic::rootObject() const
{
    return m_quick ? m_quick->rootObject() : nullptr;
}

void QuestionStatic::InitData(qint32 userId, const TeachCaseLocalItem &item)
{
    m_userId = userId;
    QStringList guids;
    for (const TeachCaseResourceEntry &resource : item.resources) {
        if (resource.kind == TeachingCaseResourceKind::Questions)
            guids << resource.guid.toString();
    }
    ExerciseContentDetailsList questions;
    // A case with no question resources skips the bank entirely; a failed read is only logged,
    // which leaves questions empty and so gives no rows.
    if (!guids.isEmpty()
        && PublicObjects::GetExerciseContentDetailsByGuidlist(guids.join(QLatin1Char(',')), questions)
               < 0)
        moduleLog(QStringLiteral("InitData"), QStringLiteral("the question bank cannot be read"));
    QVector<CaseTally::StudentAnswer> answers;
    QVector<QuestionAnswerItem> stored;
    // On a failed read only a log line is written, and the questions are still shown, with no
    // answers.
    if (GuidanceData(userId).GetUserGuidanceQuestionData(item.guid, stored) < 0)
        moduleLog(QStringLiteral("GetUserGuidanceQuestionData Error"), item.guid.toString());
    for (const QuestionAnswerItem &answer : stored)
        answers.append({answer.questionGuid, answer.subIndex, answer.answerMask,
                        answer.answerText, answer.resultCode});
    showResults(item, questions, answers);
}

void QuestionStatic::showResults(const TeachCaseLocalItem &item,
                                 const ExerciseContentDetailsList &questions,
                                 const QVector<CaseTally::StudentAnswer> &answers)
{
    m_item = item;
    m_rows = CaseTally::questionRows(questions);
    emit setwindowstitle(item.name);
    emit setGuidacnceQuestionStaticList(CaseTally::ownResultRows(m_rows, answers));
}

void QuestionStatic::OnWindowClose()
{
    emit MyWindowClose();
    close();
}

void QuestionStatic::OnQuestionOpen(int index)
{
    // The index comes from the scene, and m_rows[index] below is not checked again.
    if (index < 0 || index >= m_rows.size())
        return;
    QVector<QUuid> guids;
    // Only rows with a negative subIndex go into the list, so a composite question is listed once
    // and its parts add nothing; the chosen guid is taken from the clicked row whatever its
    // subIndex.
    for (const CaseTally::QuestionRow &row : m_rows) {
        if (row.subIndex < 0)
            guids.append(row.guid);
    }
    emit openQuestionsRequested(m_userId, m_item.caseGuid, guids, m_rows[index].guid);
}

void QuestionStatic::OnPlay()
{
    emit playRequested(m_item.caseGuid);
}
