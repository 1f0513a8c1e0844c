#pragma once

// Favourites and uploaded notes, written to the school store first and then to the local store.
// Operations return at once and report on the GUI thread with the asker's tag.

#include "answerrecords.h"

#include <QObject>

class CollectionSynchronizer : public QObject
{
    Q_OBJECT
public:
    static CollectionSynchronizer *instance();

    // Makes the boards of keys favourites of the user under category.
    void Collect(qint64 flag, qint32 userId, qint32 category, const UniqueKeyList &keys);
    void Remove(qint64 flag, qint32 userId, qint32 category, const UniqueKeyList &keys);
    // Stores the notes in the school store; on success the local store records them as uploaded,
    // so CheckNotesChange leaves them out until they change again.
    void UploadQuestionNotes(qint64 flag, UploadQuestionNotesParaPtr para);

signals:
    // retval is 1 on success, 0 on failure.
    void OnCollect(qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys);
    void OnRemove(qint64 flag, qint32 userId, qint32 retval, qint32 category, UniqueKeyList keys);
    void OnUploadQuestionNotes(qint64 flag, qint32 result, UploadQuestionNotesParaPtr para);

private:
    explicit CollectionSynchronizer(QObject *parent = nullptr);
};
