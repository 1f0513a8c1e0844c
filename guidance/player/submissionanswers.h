#pragma once

#include <answerrecords.h>
#include <teachingcaserecords.h>

#include <QHash>
#include <QUuid>
#include <QVector>

// The answers a watch submits, from what the question view stored. The statistics read them by
// question and part: a plain question's answer has no part index (-1), a part of a composite
// question the part's place among its question's parts; and the result code says whether the
// answer was judged right (1), judged wrong (2) or must be compared with the reference (4).
namespace SubmissionAnswers {

constexpr int kResultNone = 0;
constexpr int kResultRight = 1;
constexpr int kResultWrong = 2;
constexpr int kResultCompare = 4;

// The result code of a stored answer state.
int resultCode(int answerState);

// `partsOf` holds, per composite question, its parts' guids in the bank's order. The composite's
// own board and parts it does not list carry no answer of their own and are left out.
QVector<QuestionAnswerItem> fromRecords(const QuestionsAnswersDetailsList &records,
                                        const QHash<QUuid, QVector<QUuid>> &partsOf);

} // namespace SubmissionAnswers
