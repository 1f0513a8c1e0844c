#pragma once

// The question view's answers and notes in the local store, per user and board. Runs on the
// calling thread's connection. Every update stamps the board with the current time and marks
// its answer as not yet in the school store (QuestionAnswerLoader pushes it there).

#include "answerrecords.h"

#include <QStringList>

class QuestionAnswersLocalDbOperator
{
public:
    // 1 when stored, negative on a store error or a key without a question guid.
    static int
    UpdateAnswser(qint32 userId, const UniqueKey &key, qint32 number, const QByteArray &layer);
    static int
    UpdateNotes(qint32 userId, const UniqueKey &key, qint32 number, const QByteArray &layer);
    static int
    UpdateOptions(qint32 userId, const UniqueKey &key, qint32 number, const QString &option);

    // Leaves in keys only the boards whose notes differ from what was last uploaded.
    static int CheckNotesChange(qint32 userId, UniqueKeyList &keys);
    // Records that these notes are now in the school store.
    static int MarkNotesUploaded(qint32 userId, const QVector<UploadQuestionNoteInfo> &notes);

    // The stored record of each key that has one, in the keys' order; the count found, negative
    // on a store error. Without keys: every record of the user.
    static int SearchAnswersRecords(qint32 userId,
                                    const UniqueKeyList &keys,
                                    QuestionsAnswersDetailsList &out);
};
