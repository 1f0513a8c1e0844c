/*
 * Turns the question view's stored answer records into submission items, mapping each answer state
 * to a result code and each part guid to its index among its question's parts.
 */
#include "submissionanswers.h"

namespace SubmissionAnswers {

int resultCode(int answerState)
{
    switch (answerState) {
    case AnswerState::Right:
        return kResultRight;
    case AnswerState::Wrong:
        return kResultWrong;
    case AnswerState::Answered:
        return kResultCompare;
    default:
        return kResultNone;
    }
}

QVector<QuestionAnswerItem> fromRecords(const QuestionsAnswersDetailsList &records,
                                        const QHash<QUuid, QVector<QUuid>> &partsOf)
{
    QVector<QuestionAnswerItem> answers;
    for (const QuestionsAnswersDetailsPtr &record : records) {
        if (!record || record->key.isComposite)
            continue;
        int subIndex = -1;
        if (!record->key.subGuid.isNull()) {
            // Example: parts [a, b, c] with sub guid b give 1; a question missing from partsOf
            // yields an empty list, so the index is -1 and the record is skipped.
            subIndex = partsOf.value(record->key.questionGuid).indexOf(record->key.subGuid);
            if (subIndex < 0)
                continue;
        }
        answers.append({record->key.questionGuid,
                        subIndex,
                        record->answerMask,
                        record->option,
                        resultCode(record->state)});
    }
    return answers;
}

} // namespace SubmissionAnswers
