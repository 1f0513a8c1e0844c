#pragma once

// The host's question bank module ("QuestionStoreInterface").

#include "moduleinterface.h"

#include <QUuid>
#include <QVector>

class QuestionStoreInterface : public ModuleInterface
{
public:
    // Lets the teacher pick questions from the school's bank; empty when nothing was chosen.
    virtual QVector<QUuid> ChooseQuestions(int userId) = 0;
    // Shows the questions read-only; negative when none of them is known.
    virtual int32_t PreviewQuestions(const QVector<QUuid> &questionIds) = 0;
};
