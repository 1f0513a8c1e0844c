/*
 * Passes question lookups to SchoolDirectory::questions.
 */
#include "questiondata.h"

#include "guidancedata.h"
#include "schooldirectory.h"

QuestionData::QuestionData(qint32 userId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
{
    registerDataMetaTypes();
}

qint32 QuestionData::GetQuestionItemList(const QVector<QUuid> &questionIds,
                                         QuestionItemListPtr &questions)
{
    // questions is replaced by a new list even when the read fails and -1 is returned.
    questions = QuestionItemListPtr::create();
    return SchoolDirectory::questions(questionIds, *questions) ? questions->size() : -1;
}
