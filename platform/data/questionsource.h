#pragma once

// Where a question of the question view comes from. The player opens the view over the questions
// of a checkpoint (kind 4: a question of a case, named by the case and the question guid); the
// view keeps the list for as long as it is open.

#include <QSharedPointer>
#include <QUuid>
#include <QVector>

struct QuestionSource
{
    static constexpr qint32 CaseQuestion = 4;

    qint32 kind = CaseQuestion;
    QUuid caseId;
    QUuid questionGuid;
};
using QuestionSourceList = QVector<QuestionSource>;
using QuestionSourceListPtr = QSharedPointer<QuestionSourceList>;
