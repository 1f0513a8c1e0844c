#pragma once

// Loads a user's answers for a question set and keeps them in step with the school store.
// Load reports the local records first (OnLoad), then on the data worker pushes the answers not
// yet in the school store, takes from the school what is newer there (another computer, an
// earlier installation) and reports what it took (OnSync).

#include "answerrecords.h"

#include <QObject>

class QuestionAnswerLoader : public QObject
{
    Q_OBJECT
public:
    static QuestionAnswerLoader *instance();

    void Load(qint32 userId, const UniqueKeyList &keys);
    // Pushes the user's unsent answers to the school store (leaving the question view).
    void Sync(qint32 userId);

signals:
    void OnLoad(qint32 userId, UniqueKeyList keys, QuestionsAnswersDetailsList details);
    // Only the records the school store changed; not emitted when it changed none.
    void OnSync(qint32 userId, UniqueKeyList keys, QuestionsAnswersDetailsList details);
    // The push and pull of one Load or Sync is over (ok false: the school store was not reached;
    // the local answers stay and go with the next one).
    void synced(qint32 userId, bool ok);

private:
    explicit QuestionAnswerLoader(QObject *parent = nullptr);
    void exchange(qint32 userId, const UniqueKeyList &keys);
};
