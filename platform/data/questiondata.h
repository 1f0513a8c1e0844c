#pragma once

// The school's question bank as the module reads it.

#include "commonrecords.h"

#include <QObject>

class QuestionData : public QObject
{
    Q_OBJECT
public:
    explicit QuestionData(qint32 userId, QObject *parent = nullptr);

    // The questions in the order asked (unknown ids left out), composite ones with their
    // sub-questions. The count found, negative when the store cannot be read.
    qint32 GetQuestionItemList(const QVector<QUuid> &questionIds, QuestionItemListPtr &questions);

private:
    qint32 m_userId;
};
