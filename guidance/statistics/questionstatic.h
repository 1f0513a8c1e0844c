#pragma once

#include "statistics/casetally.h"
#include "teachingcaserecords.h"

#include <QWidget>

class QQuickView;

// A student's own results of a case he viewed: per question his answer, the correct one and a
// right or wrong mark.
class QuestionStatic : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionStatic(QWidget *parent = nullptr);

    // Loads the case's questions and the student's submitted answers and shows them.
    void InitData(qint32 userId, const TeachCaseLocalItem &item);
    // Shows results already gathered (InitData ends here).
    void showResults(const TeachCaseLocalItem &item, const ExerciseContentDetailsList &questions,
                     const QVector<CaseTally::StudentAnswer> &answers);

    QObject *rootObject() const;

public slots:
    void OnWindowClose();
    void OnQuestionOpen(int index);
    void OnPlay();

signals:
    void setwindowstitle(QVariant name);
    void setGuidacnceQuestionStaticList(QVariant rows);
    void MyWindowClose();
    // The questions are to be opened at one of them (the module object's OpenQuestions).
    void openQuestionsRequested(qint32 userId, QUuid caseGuid, QVector<QUuid> questionGuids,
                                QUuid chosen);
    void playRequested(QUuid caseGuid);

private:
    QQuickView *m_quick = nullptr;
    qint32 m_userId = 0;
    TeachCaseLocalItem m_item;
    QVector<CaseTally::QuestionRow> m_rows;
};
