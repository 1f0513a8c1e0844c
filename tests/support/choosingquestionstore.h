#pragma once

#include "hostmodule.h"
#include "questionstoreinterface.h"

#include <QStringList>
#include <QUuid>
#include <QVector>

// The question bank's chooser standing for the teacher's clicks: it answers a prepared choice
// and keeps what it was asked to preview and the notifications it received.
class ChoosingQuestionStore : public HostModule<ChoosingQuestionStore, QuestionStoreInterface>
{
public:
    static inline QVector<QUuid> choice;
    static inline QVector<QUuid> previewed;
    static inline QStringList notifications;

    ChoosingQuestionStore()
        : HostModule(QStringLiteral("QuestionStoreInterface"))
    {}
    int32_t Notify(const QString &name, QVariant *payload) override
    {
        notifications << name + '=' + (payload ? payload->toString() : QString());
        return 0;
    }
    QVector<QUuid> ChooseQuestions(int) override { return choice; }
    int32_t PreviewQuestions(const QVector<QUuid> &ids) override
    {
        previewed = ids;
        return 0;
    }
};
